#pragma once

#include "platform/messages.h"

namespace rendo {

// Qt message boxes with the type's icon and the stated buttons; the caption is the application title
// unless the box has its own. A box shown during a long operation has the ordinary pointer over it.
class QtMessageService : public IMessageService {
 public:
  MsgResult Show(MsgType type, MsgButtons buttons, const std::string& text) override;
  MsgResult ShowTitled(MsgType type, MsgButtons buttons, const std::string& text, const std::string& title) override;
};

}  // namespace rendo
