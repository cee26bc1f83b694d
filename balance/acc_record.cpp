/*
 * Clears a balance row to its defaults while keeping its HojItems vector.
 */
#include "balance/acc_record.h"

namespace rendo::balance {

void ClearBalanceRow(TBALANCE& row) {
  std::vector<THOJOUTIWAKE> items = std::move(row.HojItems);
  row = TBALANCE();
  row.HojItems = std::move(items);
}

}  // namespace rendo::balance
