#include "statements/data_access.h"

#include <stdexcept>

#include "db/data_module.h"

namespace rendo {

std::unique_ptr<fb::Query> DataQuery(const std::string& sql) {
  auto q = db::DM().CreateAccQuery("ACCDAT", 0);
  if (!q) throw std::runtime_error("クエリを作成できません。");
  q->SetSQL(sql);
  return q;
}

void InDataTransaction(const std::function<void()>& work) {
  fb::Transaction& t = db::DM().IBTransactionDAT;
  bool started = !t.Active();
  if (started) t.Start();
  try {
    work();
  } catch (...) {
    if (started && t.Active()) {
      // The first error is the one passed on; a commit that fails too is rolled back.
      try {
        t.Commit();
      } catch (...) {
        db::RollbackIfStarted(t, true);
      }
    }
    throw;
  }
  if (started) t.Commit();
}

}  // namespace rendo
