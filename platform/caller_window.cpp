/*
 * Delivers commands to a calling program's window as single datagrams on an abstract-namespace
 * Unix socket. Each window operation formats one text command and hands it to Send, which opens a
 * fresh socket, sends without blocking and closes it, and the operations ignore its result.
 */
#include "platform/caller_window.h"

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace rendo {

std::string SocketCallerWindow::SocketName(uint32_t handle) { return "rendo-window-" + std::to_string(handle); }

bool SocketCallerWindow::Send(uint32_t handle, const std::string& text) {
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string name = SocketName(handle);
  // The first byte of sun_path stays NUL from the zero-initialised addr, which puts the name in
  // the abstract namespace; no terminating NUL is copied.
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  // Abstract names are not NUL-terminated, so the length must count exactly the leading NUL plus
  // the name: for handle 7, "rendo-window-7" is 14 bytes, giving 15 after sun_path's offset.
  auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  // MSG_DONTWAIT makes a full or absent receiver fail at once instead of blocking; a short send
  // also counts as failure.
  bool ok = ::sendto(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&addr), len) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

void SocketCallerWindow::Disable(uint32_t handle) { Send(handle, "DISABLE"); }
void SocketCallerWindow::Enable(uint32_t handle) { Send(handle, "ENABLE"); }
void SocketCallerWindow::BringToForeground(uint32_t handle) { Send(handle, "FOREGROUND"); }
void SocketCallerWindow::PostMessage(uint32_t handle, int32_t message, int32_t wparam, int32_t lparam) {
  Send(handle, "POST " + std::to_string(message) + " " + std::to_string(wparam) + " " + std::to_string(lparam));
}

}  // namespace rendo
