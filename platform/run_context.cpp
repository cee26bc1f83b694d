/*
 * Tracks the RunContext each thread works in: a thread-local pointer set by RunContextScope, else
 * a context of the thread's own made on first use.
 */
#include "platform/run_context.h"

#include <atomic>

namespace rendo {

namespace {
// Set only by RunContextScope on its own thread.
thread_local RunContext* installed = nullptr;
}  // namespace

RunContext::~RunContext() {
  // Parts end newest first through order_, before parts_ itself is freed.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) parts_[*it].reset();
}

size_t RunContext::NewIndex() {
  static std::atomic<size_t> next{0};
  // Each Part<T> type takes one index for the whole process, the same in every context.
  return next++;
}

RunContext& RunContext::Current() {
  if (installed) return *installed;
  thread_local RunContext own;
  return own;
}

RunContextScope::RunContextScope(RunContext& context) : previous_(installed) { installed = &context; }

RunContextScope::~RunContextScope() { installed = previous_; }

}  // namespace rendo
