#pragma once

#include "platform/cursor.h"

namespace rendo {

// The application's override cursor: the hourglass is Qt's wait cursor.
class QtScreenCursor : public IScreenCursor {
 public:
  bool IsBusy() const override;
  void SetBusy() override;
  void Restore() override;
};

}  // namespace rendo
