// The figures an accountant reads off a linkage file: whole-yen amounts as the file holds them, the
// totals of the balance sheet's sections and the key figures of the statements.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "linkage/reader.h"

namespace rendo {

// Whole yen, wide enough for any sum of a file's amounts.
using Yen = __int128;

// The amount in the "#" form ("" is 0, "-1200"); none for any other text or one beyond 64 bits.
std::optional<Yen> YenOf(const std::string& text);
// "-1200"
std::string YenText(Yen v);
// "-1,200"
std::string GroupedYen(Yen v);
// "2,000,000", "-50,000": whole yen with thousands separators; any other text as it stands.
std::string GroupedAmount(const std::string& yen);

// A group's amount: its Amount attribute, 0 for a group written without one; none when unreadable.
std::optional<Yen> GroupAmount(const LinkageElement& group);
// True for a net-asset line of the balance sheet that totals the lines above it (資本剰余金合計,
// 株主資本合計, 任意積立金合計): its label ends in 計.
bool IsNetAssetSubtotal(const LinkageElement& item);
// A section of the balance sheet (Assets, Liabilities, NetAssets): the sum of its items, in its groups
// or not, the net-asset subtotals left out (the groups' amounts are checked against their items on
// their own); none when an amount is unreadable.
std::optional<Yen> SectionTotal(const LinkageElement& section);

// The key figures in this order: 売上高, 売上総利益, 営業利益, 経常利益, 当期純利益, 資産合計,
// 負債合計, 純資産合計.
inline constexpr std::array<const char*, 8> kKeyFigureNames = {"売上高",   "売上総利益", "営業利益", "経常利益",
                                                               "当期純利益", "資産合計",   "負債合計", "純資産合計"};
// Each none when the file has no such figure (a medical corporation's 売上総利益 when its profit and
// loss has no cost of sales) or its amount cannot be read.
using LinkageKeyFigures = std::array<std::optional<Yen>, kKeyFigureNames.size()>;
LinkageKeyFigures KeyFiguresOf(const LinkageElement& root);

}  // namespace rendo
