#include "balance/balance_table.h"

#include <memory>

namespace rendo::balance {

void ClearBalanceRow(TBALANCE& row) {
  std::vector<THOJOUTIWAKE> items = std::move(row.HojItems);
  std::destroy_at(&row);
  std::construct_at(&row);  // in place: one pass over the row
  row.HojItems = std::move(items);
}

}  // namespace rendo::balance
