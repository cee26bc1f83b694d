#pragma once

#include "platform/messages.h"

namespace rendo {

// Qt message boxes with the type's icon and the stated buttons; the caption is the application title.
class QtMessageService : public IMessageService {
 public:
  MsgResult Show(MsgType type, MsgButtons buttons, const std::string& text) override;
};

}  // namespace rendo
