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
  // The first error is the one passed on; what was done before it is committed.
  fb::TransactionGuard guard(db::DM().IBTransactionDAT, fb::TransactionGuard::Unwind::Commit);
  work();
  guard.Commit();
}

}  // namespace rendo
