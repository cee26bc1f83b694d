// The identities of the statements that an accountant checks: the balance sheet balances, the profit
// and loss stages follow from one another, the manufacturing cost reaches the cost of sales, the
// equity statement's and the appropriation's rows agree with themselves and with the balance sheet.
#pragma once

#include <string>
#include <vector>

#include "linkage/reader.h"

namespace rendo {

struct StatementFault {
  const LinkageElement* At = nullptr;  // the element the fault is shown at
  std::string Text;                    // Japanese: the statement, the two sides, the difference
};

// The faults of DATA's statements. Amounts that cannot be read leave their checks out (the form
// checks tell them).
std::vector<StatementFault> CheckStatementIdentities(const LinkageElement& data);

}  // namespace rendo
