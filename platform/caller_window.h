// The window of a calling program, reached as a datagram socket in the abstract namespace named
// "rendo-window-<handle>". A missing listener is not an error.
#pragma once

#include <cstdint>
#include <string>

namespace rendo {

class ICallerWindow {
 public:
  virtual ~ICallerWindow() = default;
  virtual void Disable(uint32_t handle) = 0;
  virtual void Enable(uint32_t handle) = 0;
  virtual void BringToForeground(uint32_t handle) = 0;
  virtual void PostMessage(uint32_t handle, int32_t message, int32_t wparam, int32_t lparam) = 0;
};

class SocketCallerWindow : public ICallerWindow {
 public:
  void Disable(uint32_t handle) override;
  void Enable(uint32_t handle) override;
  void BringToForeground(uint32_t handle) override;
  void PostMessage(uint32_t handle, int32_t message, int32_t wparam, int32_t lparam) override;

  static std::string SocketName(uint32_t handle);  // without the leading NUL
  // Sends one datagram; false when nobody listens.
  static bool Send(uint32_t handle, const std::string& text);
};

}  // namespace rendo
