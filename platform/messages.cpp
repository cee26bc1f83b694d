/*
 * Routes modal boxes to a message service: the current run context's own service when one is set,
 * else a process-wide one that starts as a ScriptedMessageService and is swapped under a mutex.
 * The subject that a console names before each box also lives in the run context, so each batch
 * worker names its own. DefaultAnswer gives the answer of every box that is not shown, both for
 * the scripted service with no script left and for the console service.
 */
#include "platform/messages.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/run_context.h"
#include "platform/text.h"

namespace rendo {

namespace {
std::mutex& ServiceMutex() {
  static std::mutex m;
  return m;
}
// The run's own service in place of the process-wide one.
struct RunMessages {
  std::shared_ptr<IMessageService> service;
};
// Each run context has its own slot, null until SetThreadMessageService fills it, so
// MessageService falls back to the process-wide one.
std::shared_ptr<IMessageService>& ThreadService() { return RunContext::Current().Part<RunMessages>().service; }
struct RunSubject {
  std::string subject;
};
std::shared_ptr<IMessageService>& Current() {
  // Made on first call; SetMessageService replaces it under ServiceMutex.
  static std::shared_ptr<IMessageService> service = std::make_shared<ScriptedMessageService>();
  return service;
}
}  // namespace

MsgResult DefaultAnswer(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::Yes:
    case MsgButtons::YesNo:
      return MsgResult::Yes;
    // A box that is not shown never confirms a YesNoDefaultNo question; Ok and OkCancel fall to
    // the default branch and answer Ok.
    case MsgButtons::YesNoDefaultNo:
      return MsgResult::No;
    default:
      return MsgResult::Ok;
  }
}

std::atomic<bool>& Ending() {
  static std::atomic<bool> ending{false};
  return ending;
}

void SetEnding() { Ending() = true; }

void SetMessageSubject(std::string subject) { RunContext::Current().Part<RunSubject>().subject = std::move(subject); }
const std::string& MessageSubject() { return RunContext::Current().Part<RunSubject>().subject; }

// previous_ copies the subject before the new one is set, so nested scopes unwind one by one to
// the outer subject.
MessageSubjectScope::MessageSubjectScope(std::string subject) : previous_(MessageSubject()) {
  SetMessageSubject(std::move(subject));
}
MessageSubjectScope::~MessageSubjectScope() { SetMessageSubject(std::move(previous_)); }
bool IsEnding() { return Ending(); }

std::shared_ptr<IMessageService> MessageService() {
  // The run's service is read without the lock; the process-wide pointer is copied under it, so
  // the caller keeps its service even when another thread's SetMessageService replaces it
  // meanwhile.
  if (ThreadService()) return ThreadService();
  std::lock_guard lock(ServiceMutex());
  return Current();
}

void SetThreadMessageService(std::shared_ptr<IMessageService> service) { ThreadService() = std::move(service); }

void SetMessageService(std::shared_ptr<IMessageService> service) {
  std::lock_guard lock(ServiceMutex());
  // A null service puts back a fresh ScriptedMessageService, so the process-wide pointer is never
  // left null.
  Current() = service ? std::move(service) : std::make_shared<ScriptedMessageService>();
}

MsgResult ScriptedMessageService::Show(MsgType type, MsgButtons buttons, const std::string& text) {
  return ShowTitled(type, buttons, text, "");
}

MsgResult ScriptedMessageService::ShowTitled(MsgType type, MsgButtons buttons, const std::string& text,
                                             const std::string& title) {
  if (BeforeShow) BeforeShow();
  // The box is recorded whether or not an answer is scripted; answers are used first in, first
  // out, one per box.
  boxes_.push_back({type, buttons, text, title});
  if (answers_.empty()) return DefaultAnswer(buttons);
  MsgResult r = answers_.front();
  answers_.pop_front();
  return r;
}

const char* MsgTypeName(MsgType type) {
  switch (type) {
    case MsgType::Warning: return "警告";
    case MsgType::Error: return "エラー";
    case MsgType::Information: return "情報";
    case MsgType::Confirmation: return "確認";
  }
  return "";
}

std::string ConsoleBoxText(MsgType type, const std::string& text) {
  const std::string& subject = MessageSubject();
  // Example: subject "A", a Warning box and text "a\rb" give "[A] [警告] a\nb".
  std::string named = subject.empty() ? "" : "[" + subject + "] ";
  return named + "[" + MsgTypeName(type) + "] " + ReplaceAll(text, "\r", "\n");
}

MsgResult ConsoleMessageService::Show(MsgType type, MsgButtons buttons, const std::string& text) {
  std::fprintf(stderr, "%s\n", ConsoleBoxText(type, text).c_str());
  return DefaultAnswer(buttons);
}

}  // namespace rendo
