// SIGTERM, SIGINT, SIGHUP (a closed terminal or session) and SIGPIPE (a write to a closed pipe) end
// the running wizard as its cancel does: the handler only writes to a socket, the window's loop then
// marks the result cancelled and leaves; the connections are closed on the way out (the data set
// marked free, the logon removed) by the code after the loop.
#pragma once

#include <memory>

class QSocketNotifier;

namespace rendo::wizard {

class TForm1;

class StopSignalsEndWizard {
 public:
  // Installs the handlers; to be made before the first database is attached.
  explicit StopSignalsEndWizard(TForm1& window);
  ~StopSignalsEndWizard();
  StopSignalsEndWizard(const StopSignalsEndWizard&) = delete;
  StopSignalsEndWizard& operator=(const StopSignalsEndWizard&) = delete;

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace rendo::wizard
