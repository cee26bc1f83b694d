// The values a run works with: the data module, the settings, the hooks, the message service … Each
// library keeps its values in the current context as a part of its own type. A thread works in its
// own context until a RunContextScope installs another one on it (a batch worker's, made from the
// batch's values), so that no value is shared between threads by accident.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace rendo {

class RunContext {
 public:
  RunContext() = default;
  ~RunContext();  // the parts end in the reverse order of their making
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // The context's T, made (value-initialised) on first use.
  template <class T>
  T& Part() {
    static const size_t index = NewIndex();
    if (index >= parts_.size()) parts_.resize(index + 1);
    auto& slot = parts_[index];
    if (!slot) {
      slot = std::make_unique<Holder<T>>();
      order_.push_back(index);
    }
    return static_cast<Holder<T>&>(*slot).value;
  }

  // The context installed on the calling thread; the thread's own when none is.
  static RunContext& Current();

 private:
  struct HolderBase {
    virtual ~HolderBase() = default;
  };
  template <class T>
  struct Holder : HolderBase {
    T value{};
  };
  static size_t NewIndex();
  std::vector<std::unique_ptr<HolderBase>> parts_;
  std::vector<size_t> order_;
  friend class RunContextScope;
};

// Installs the context on the calling thread for the scope; the one before comes back after it.
class RunContextScope {
 public:
  explicit RunContextScope(RunContext& context);
  ~RunContextScope();
  RunContextScope(const RunContextScope&) = delete;
  RunContextScope& operator=(const RunContextScope&) = delete;

 private:
  RunContext* previous_;
};

}  // namespace rendo
