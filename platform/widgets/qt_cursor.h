#pragma once

#include "platform/cursor.h"

namespace rendo {

// The application's override cursor: the hourglass is Qt's wait cursor. Only the cursors it put up
// are taken down, one per Restore; an arrow put over them (a box shown during a long operation) does
// not count as busy.
class QtScreenCursor : public IScreenCursor {
 public:
  bool IsBusy() const override;
  void SetBusy() override;
  void Restore() override;

 private:
  int depth_ = 0;
};

}  // namespace rendo
