// The screen cursor as the launcher sees it: whether the hourglass is up, and putting it up and down.
#pragma once

#include <memory>

namespace rendo {

class IScreenCursor {
 public:
  virtual ~IScreenCursor() = default;
  virtual bool IsBusy() const = 0;
  virtual void SetBusy() = 0;
  virtual void Restore() = 0;
};

// Without a display: a flag.
class FlagScreenCursor : public IScreenCursor {
 public:
  bool IsBusy() const override { return busy_; }
  void SetBusy() override { busy_ = true; }
  void Restore() override { busy_ = false; }

 private:
  bool busy_ = false;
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
