// Queries on the connected data set for the statement builders.
#pragma once

#include <memory>
#include <string>

#include "db/firebird/fb.h"

namespace rendo {

// A query on the data database in IBTransactionDAT, with its text set.
std::unique_ptr<fb::Query> DataQuery(const std::string& sql);

// Ends a transaction this operation started, on the way out of an error: committed where the
// operation only read or its work is to be kept, rolled back when the commit fails too.
void CommitAfterError(fb::Transaction& t, bool started) noexcept;

}  // namespace rendo
