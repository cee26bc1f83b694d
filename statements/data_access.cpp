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

void CommitAfterError(fb::Transaction& t, bool started) noexcept {
  if (!started || !t.Active()) return;
  try {
    t.Commit();
  } catch (...) {
    db::RollbackIfStarted(t, true);
  }
}

}  // namespace rendo
