/*
 * Holds the process-wide screen cursor in a function-local static; installing a null pointer puts
 * back a fresh FlagScreenCursor, whose busy depth starts at zero.
 */
#include "platform/cursor.h"

namespace rendo {

namespace {
std::shared_ptr<IScreenCursor>& Current() {
  static std::shared_ptr<IScreenCursor> cursor = std::make_shared<FlagScreenCursor>();
  return cursor;
}
}  // namespace

IScreenCursor& ScreenCursor() { return *Current(); }

void SetScreenCursor(std::shared_ptr<IScreenCursor> cursor) {
  Current() = cursor ? std::move(cursor) : std::make_shared<FlagScreenCursor>();
}

}  // namespace rendo
