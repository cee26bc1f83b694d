// Queries on the connected data set for the statement builders.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "db/firebird/fb.h"

namespace rendo {

// A query on the data database in IBTransactionDAT, with its text set.
std::unique_ptr<fb::Query> DataQuery(const std::string& sql);

// Runs the work in IBTransactionDAT, started and committed here when it was not active. The commit is
// made also when the work fails (it reads, or what it did stands), and the error is passed on.
void InDataTransaction(const std::function<void()>& work);

}  // namespace rendo
