// Modal message boxes go through one service object, so that tests answer them by script.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rendo {

enum class MsgType { Warning, Error, Information, Confirmation };
// YesNoDefaultNo: Yes and No with No as the default answer (Enter, and a box that cannot be shown).
enum class MsgButtons { Ok, Yes, YesNo, OkCancel, YesNoDefaultNo };
enum class MsgResult { Ok, Yes, No, Cancel };

class IMessageService {
 public:
  virtual ~IMessageService() = default;
  // "\r" in the text breaks the line.
  virtual MsgResult Show(MsgType type, MsgButtons buttons, const std::string& text) = 0;
  // The same with its own title instead of the application's; services without titles show the box.
  virtual MsgResult ShowTitled(MsgType type, MsgButtons buttons, const std::string& text, const std::string& title) {
    (void)title;
    return Show(type, buttons, text);
  }
};

// The process-wide service; a ScriptedMessageService until a real one is installed. The service in use
// is held by the caller, so that another thread may install another one meanwhile.
void SetMessageService(std::shared_ptr<IMessageService> service);
std::shared_ptr<IMessageService> MessageService();
// A service of the current run context (platform/run_context.h) in place of the process-wide one (a
// batch worker keeps its boxes apart); null gives the run the process-wide one again.
void SetThreadMessageService(std::shared_ptr<IMessageService> service);

// What the boxes of the current run context are about (a batch's data set: "31 株式会社青葉運輸"); a
// console names it before each box, "[31 株式会社青葉運輸] [情報] …". Empty: nothing is named.
void SetMessageSubject(std::string subject);
const std::string& MessageSubject();
// Names the subject for the scope; the one before comes back after it.
class MessageSubjectScope {
 public:
  explicit MessageSubjectScope(std::string subject);
  ~MessageSubjectScope();
  MessageSubjectScope(const MessageSubjectScope&) = delete;
  MessageSubjectScope& operator=(const MessageSubjectScope&) = delete;

 private:
  std::string previous_;
};

// Set when the program is being ended from outside: boxes are answered without being shown.
void SetEnding();
bool IsEnding();

// Shortcuts with the usual button sets.
inline MsgResult ShowMessageBox(MsgType type, MsgButtons buttons, const std::string& text) {
  return MessageService()->Show(type, buttons, text);
}
inline MsgResult ShowTitledMessageBox(MsgType type, MsgButtons buttons, const std::string& text, const std::string& title) {
  return MessageService()->ShowTitled(type, buttons, text, title);
}

// The answer of a box that is not shown: the default button.
MsgResult DefaultAnswer(MsgButtons buttons);

// Records every box and answers from a script; without a scripted answer it presses the default button.
class ScriptedMessageService : public IMessageService {
 public:
  struct Box {
    MsgType type;
    MsgButtons buttons;
    std::string text;
    std::string title;  // empty: the application's
  };
  MsgResult Show(MsgType type, MsgButtons buttons, const std::string& text) override;
  MsgResult ShowTitled(MsgType type, MsgButtons buttons, const std::string& text, const std::string& title) override;
  void Answer(MsgResult result) { answers_.push_back(result); }
  // Runs as each box is shown, before it is recorded.
  std::function<void()> BeforeShow;
  const std::vector<Box>& Boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); answers_.clear(); }

 private:
  std::vector<Box> boxes_;
  std::deque<MsgResult> answers_;
};

// Prints every box on standard error and presses the default button (commands without windows).
class ConsoleMessageService : public IMessageService {
 public:
  MsgResult Show(MsgType type, MsgButtons buttons, const std::string& text) override;
};
// A box as the console prints it, without the final line break: "[subject] [情報] text", the text's
// "\r" breaks as "\n"; no subject part when none is named.
std::string ConsoleBoxText(MsgType type, const std::string& text);

const char* MsgTypeName(MsgType type);

}  // namespace rendo
