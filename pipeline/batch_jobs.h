// Batch workers: threads that each work on connections, a data module and run-time values of their
// own, started from the logged-on batch's values. Work is taken in index order and handed back on the
// calling thread in that order.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "app/app_info.h"
#include "app/system_def.h"
#include "db/system_settings.h"
#include "platform/messages.h"
#include "platform/run_context.h"

namespace rendo::wizard {

class TForm1Logic;

// The number of workers a batch takes when not told: stand-alone the cores, at most 4 (the work is
// the engine's, in this process); in client/server mode 4 whatever the cores (a worker mostly waits
// for the server's answers, the more so over a slow link).
int DefaultBatchJobs(int serverMode = 0);

// What a worker starts from: the logged-on batch's run-time values, taken on the batch's thread.
struct WorkerSeed {
  app::AppValues app;
  app::TSystemDef def;
  db::TSysDefRec sysDef;
  static WorkerSeed OfThisThread();
};

// A worker's own wizard without a logon of its own (the batch's logon stands for it): a run context
// of its own installed on the thread, with the seed's values, the message service, a data module of
// its own connected to the system database, the main window's logic created, and a private working
// folder for the files the export keeps in TEMP. Made and ended on the worker's thread; its frame
// leaves the remembered values to the batch's.
class WorkerSession {
 public:
  WorkerSession(const WorkerSeed& seed, const std::string& executablePath, int number,
                std::shared_ptr<IMessageService> messages);
  ~WorkerSession();
  WorkerSession(const WorkerSession&) = delete;
  WorkerSession& operator=(const WorkerSession&) = delete;

  // False when it could not start (the message has been shown).
  bool Ready() const { return ready_; }
  TForm1Logic& Form() { return *form_; }

 private:
  RunContext context_;
  RunContextScope installed_{context_};
  struct Caller;
  std::unique_ptr<Caller> caller_;
  std::unique_ptr<TForm1Logic> form_;
  std::string workFolder_;
  bool ready_ = false;
};

// One worker's work on an index, on the worker's own thread.
class JobWorker {
 public:
  virtual ~JobWorker() = default;
  virtual void Work(size_t index) = 0;
};

struct OrderedJobs {
  size_t count = 0;
  int jobs = 2;
  // Made and destroyed on the worker's thread (number from 1); null: that worker takes nothing.
  std::function<std::unique_ptr<JobWorker>(int number)> makeWorker;
  // Read before each index is taken: once true, no further index is.
  std::function<bool()> stopping;
  // On the calling thread: an index taken by a worker; an index its worker has finished, in the order
  // the workers finish them; an index handed on, in index order (after it was told finished).
  std::function<void(size_t index)> taken, finished, done;
};

// Runs the jobs and returns the number of indexes finished: indexes are taken in order and each taken
// one is finished, so they are the first ones.
size_t RunOrderedJobs(const OrderedJobs& jobs);

}  // namespace rendo::wizard
