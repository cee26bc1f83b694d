/*
 * Turns a dotted version into a number with two decimal digits per part, up to three parts, so
 * that versions compare as integers.
 */
#include "app/version.h"

#include <cstdio>

#include "platform/text.h"

namespace rendo::app {

int VersionNumber(std::string_view version) {
  auto items = SplitDelimitedText(version, '.');
  if (items.empty()) items.emplace_back();  // an empty text is one empty item
  int parts[3] = {0, 0, 0};
  // More than three parts leave every part 0, so such a version is 0.
  if (items.size() <= 3)
    for (size_t i = 0; i < items.size(); ++i) parts[i] = StrToIntDef(items[i], 0);
  char text[64];
  // Each part is printed with at least two digits: "10.2.3" gives "100203", and "1.2" gives
  // "010200", which is read as 10200.
  std::snprintf(text, sizeof text, "%.2d%.2d%.2d", parts[0], parts[1], parts[2]);
  return StrToIntDef(text, 0);
}

bool CheckVersion(std::string_view version, std::string_view minimum) {
  int v = VersionNumber(version);
  // A version of 0 (empty, unreadable or over three parts) fails even against a minimum of 0.
  return v > 0 && v >= VersionNumber(minimum);
}

}  // namespace rendo::app
