#include "pipeline/batch_jobs.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "app/hooks.h"
#include "db/data_module.h"
#include "platform/caller_window.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "wizard/main_window_logic.h"

namespace rendo::wizard {

namespace fs = std::filesystem;

int DefaultBatchJobs(int serverMode) {
  if (serverMode == 1) return 4;
  unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1u, 4u));
}

namespace {

constexpr std::string_view kWorkFolderPrefix = "rendo-job-";

// "rendo-job-<pid>-<number>" → the pid; 0 for any other name.
long PidOfWorkFolder(std::string_view name) {
  if (name.substr(0, kWorkFolderPrefix.size()) != kWorkFolderPrefix) return 0;
  name.remove_prefix(kWorkFolderPrefix.size());
  size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == name.size()) return 0;
  if (name.find_first_not_of("0123456789-") != std::string_view::npos || name.find('-', dash + 1) != std::string_view::npos)
    return 0;
  return std::stol(std::string(name.substr(0, dash)));
}

// The work folders left in the temporary folder by batches that were killed: folders of this user
// whose process is gone.
void RemoveStaleWorkFolders(const std::string& temp) {
  std::error_code ec;
  fs::directory_iterator it(temp, ec);
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    long pid = PidOfWorkFolder(it->path().filename().string());
    struct stat st {};
    if (pid <= 0 || ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // alive (or not ours to ask)
    std::error_code removing;
    fs::remove_all(it->path(), removing);
  }
}

}  // namespace

WorkerSeed WorkerSeed::OfThisThread() { return {app::App(), app::SystemDef(), db::SysDef()}; }

struct WorkerSession::Caller : SocketCallerWindow {};

WorkerSession::WorkerSession(const WorkerSeed& seed, const std::string& executablePath, int number,
                             std::shared_ptr<IMessageService> messages)
    : caller_(std::make_unique<Caller>()) {
  SetThreadMessageService(std::move(messages));
  form_ = std::make_unique<TForm1Logic>(executablePath, *caller_);
  if (!form_->FormCreate({})) return;
  app::App() = seed.app;
  app::SystemDef() = seed.def;
  db::SysDef() = seed.sysDef;
  // The working files of the export (the equity assignments' KrRendo.ini) are the worker's own.
  auto& def = app::SystemDef();
  std::string temp = def.WinTempDir.empty() ? Folders().tempDir : def.WinTempDir;
  RemoveStaleWorkFolders(temp);
  workFolder_ = JoinPath(temp, std::string(kWorkFolderPrefix) + std::to_string(::getpid()) + "-" + std::to_string(number));
  try {
    EnsurePrivateFolder(workFolder_);
  } catch (const std::exception& e) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, e.what());
    workFolder_.clear();
    return;
  }
  def.WinTempDir = workFolder_;
  db::CreateDM();
  ready_ = db::DM().fnAccDefConnected(def.HostName, db::ConnectErrors::Tell);
}

WorkerSession::~WorkerSession() {
  if (db::HasDM()) {
    form_->ReleaseDataSet();
    db::DM().DisconnectDef();
  }
  form_->FormDestroy();
  form_.reset();
  db::FreeDM();
  if (!workFolder_.empty()) {
    std::error_code ec;
    fs::remove_all(workFolder_, ec);
  }
}

size_t RunOrderedJobs(const OrderedJobs& o) {
  std::mutex m;
  std::condition_variable changed;
  size_t next = 0;
  std::vector<char> finished(o.count, 0);
  std::deque<size_t> takenNow, finishedNow;
  int alive = std::max(1, o.jobs);

  auto worker = [&](int number) {
    // Nothing may leave a thread: a worker that fails takes nothing more, and what it had taken is
    // handed back unfinished.
    std::unique_ptr<JobWorker> w;
    try {
      w = o.makeWorker(number);
    } catch (...) {
      w.reset();
    }
    while (w) {
      size_t index;
      {
        std::lock_guard lock(m);
        if (next >= o.count || (o.stopping && o.stopping())) break;
        index = next++;
        takenNow.push_back(index);
      }
      changed.notify_all();
      bool failed = false;
      try {
        w->Work(index);
      } catch (...) {
        failed = true;
      }
      {
        std::lock_guard lock(m);
        finished[index] = 1;
        finishedNow.push_back(index);
      }
      changed.notify_all();
      if (failed) break;
    }
    try {
      w.reset();
    } catch (...) {
    }
    {
      std::lock_guard lock(m);
      --alive;
    }
    changed.notify_all();
  };
  std::vector<std::thread> threads;
  for (int n = 1; n <= std::max(1, o.jobs); ++n) threads.emplace_back(worker, n);

  // The calling thread tells what was taken and finished as it happens, and hands back what is
  // finished in index order, one index at a time: a slow hand-over (a PDF being painted) does not hold
  // back the news of the workers.
  size_t delivered = 0;
  std::unique_lock lock(m);
  auto tell = [&](std::deque<size_t>& queue, const std::function<void(size_t)>& told) {
    while (!queue.empty()) {
      size_t index = queue.front();
      queue.pop_front();
      lock.unlock();
      if (told) told(index);
      lock.lock();
    }
  };
  for (;;) {
    changed.wait(lock, [&] {
      return !takenNow.empty() || !finishedNow.empty() || (delivered < o.count && finished[delivered]) || alive == 0;
    });
    tell(takenNow, o.taken);
    tell(finishedNow, o.finished);
    if (delivered < o.count && finished[delivered]) {
      size_t index = delivered++;
      lock.unlock();
      if (o.done) o.done(index);
      lock.lock();
      continue;
    }
    if (alive == 0 && takenNow.empty() && finishedNow.empty()) break;
  }
  lock.unlock();
  for (auto& t : threads) t.join();
  return delivered;
}

}  // namespace rendo::wizard
