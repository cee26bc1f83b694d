/*
 * Named mutexes as exclusive flock locks on "<name>.lock" files in the private run folder; the
 * lock belongs to the open descriptor, so it ends with the NamedMutex or with the process.
 */
#include "platform/named_mutex.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

#include "platform/folders.h"

namespace rendo {

namespace {
std::string LockPath(const std::string& name) {
  // A slash or a dot name would lead outside the run folder, so these names are refused.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    throw std::runtime_error("不正なミューテックス名です: " + name);
  const std::string dir = Folders().runDir;
  EnsurePrivateFolder(dir);
  return JoinPath(dir, name + ".lock");
}
}  // namespace

NamedMutex::~NamedMutex() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

bool NamedMutex::CanOpen(const std::string& name) {
  int fd = ::open(LockPath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // A shared try-lock fails with EWOULDBLOCK only while someone holds the exclusive lock; a
  // missing file or one with no holder reads as free.
  bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

std::unique_ptr<NamedMutex> NamedMutex::Create(const std::string& name) {
  std::string path = LockPath(name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw std::runtime_error("ミューテックス " + name + " を作成できません。");
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<NamedMutex>(new NamedMutex(name, fd));
}

}  // namespace rendo
