// Named mutexes as advisory file locks in the run folder: seen within one user's session, released
// when the holding process ends (also on a crash).
#pragma once

#include <memory>
#include <string>

namespace rendo {

class NamedMutex {
 public:
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // True when another live holder has the mutex (it "can be opened").
  static bool CanOpen(const std::string& name);
  // Takes the mutex; nullptr when someone else holds it. Raises std::runtime_error when the run
  // folder cannot be used.
  static std::unique_ptr<NamedMutex> Create(const std::string& name);

  const std::string& Name() const { return name_; }

 private:
  NamedMutex(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}
  std::string name_;
  int fd_;
};

}  // namespace rendo
