// The screen cursor as the launcher sees it: whether the hourglass is up, and putting it up and down.
// Each SetBusy is taken down by one Restore, so that nested operations (a progress dialog inside
// another, the launcher inside a long operation) leave the cursor as they found it.
#pragma once

#include <memory>

namespace rendo {

class IScreenCursor {
 public:
  virtual ~IScreenCursor() = default;
  virtual bool IsBusy() const = 0;
  // Puts the hourglass up over whatever cursor is shown.
  virtual void SetBusy() = 0;
  // Takes down the cursor of the matching SetBusy; nothing when none is up.
  virtual void Restore() = 0;
};

// Without a display: a count of the hourglasses up.
class FlagScreenCursor : public IScreenCursor {
 public:
  bool IsBusy() const override { return depth_ > 0; }
  void SetBusy() override { ++depth_; }
  void Restore() override {
    if (depth_ > 0) --depth_;
  }

 private:
  int depth_ = 0;
};

// The process-wide cursor; a FlagScreenCursor until a real one is installed.
IScreenCursor& ScreenCursor();
void SetScreenCursor(std::shared_ptr<IScreenCursor> cursor);

// Puts the hourglass up and takes it down again on every way out of the scope.
class BusyCursor {
 public:
  BusyCursor() { ScreenCursor().SetBusy(); }
  ~BusyCursor() { ScreenCursor().Restore(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace rendo
