// The key figures of a linkage file as the file holds them: the profit and loss statement's subtotals
// and the balance sheet's three totals, for a corporation and a medical corporation alike.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "linkage/reader.h"

namespace rendo {

enum class KeyFigure { NetSales, GrossProfit, OperatingIncome, OrdinaryIncome, NetIncome, Assets, Liabilities, NetAssets };
inline constexpr size_t kKeyFigureCount = 8;
// 売上高, 売上総利益, 営業利益, 経常利益, 当期純利益, 資産合計, 負債合計, 純資産合計 (in the order above).
const char* KeyFigureName(KeyFigure figure);

// In whole yen; none where the file has no such statement or element (a medical corporation's
// statement without 売上総利益) or its amounts cannot be read.
using KeyFigures = std::array<std::optional<int64_t>, kKeyFigureCount>;

// From the root (REPORT) of a linkage file. A profit and loss figure is the Amount of its group
// (an element without Amount holds 0). The file carries no amount on 資産の部, 負債の部 and 純資産の部:
// their totals add up what stands directly under them, the groups' Amounts and the items, leaving
// out the subtotal items of the net assets (labels ending in 合計, such as 株主資本合計).
KeyFigures LinkageKeyFigures(const LinkageElement& root);

}  // namespace rendo
