/*
 * Reads an INI file as a read-only registry: the section names are read once at construction, and
 * each lookup compares key paths without letter case and without leading or trailing backslashes.
 */
#include "platform/registry.h"

#include <algorithm>

#include "platform/text.h"

namespace rendo {

namespace {
std::string Normalise(std::string key) {
  while (!key.empty() && key.back() == '\\') key.pop_back();
  while (!key.empty() && key.front() == '\\') key.erase(0, 1);
  return AsciiUpper(key);
}
}  // namespace

Registry::Registry(const std::string& file) : ini_(file), sections_(ini_.SectionNames()) {}

bool Registry::KeyExists(const std::string& key) const {
  std::string k = Normalise(key);
  return std::any_of(sections_.begin(), sections_.end(), [&](const std::string& s) {
    std::string n = Normalise(s);
    // A key also exists when only deeper sections name it: a single section "A\B\C" makes "A" and
    // "A\B" exist.
    return n == k || StartsWith(n, k + "\\");
  });
}

std::vector<std::string> Registry::SubKeys(const std::string& key) const {
  std::string prefix = Normalise(key) + "\\";
  std::vector<std::string> subKeys;
  std::vector<std::string> seen;
  for (const auto& s : sections_) {
    std::string trimmed = s;
    while (!trimmed.empty() && trimmed.front() == '\\') trimmed.erase(0, 1);
    // The prefix ends in a backslash, so "A\BC" is not taken as a subkey of "A\B"; only leading
    // backslashes are stripped, so the child keeps its own spelling.
    if (!StartsWith(AsciiUpper(trimmed), prefix)) continue;
    std::string rest = trimmed.substr(prefix.size());
    std::string child = rest.substr(0, rest.find('\\'));
    // Children already seen in any letter case are skipped, so each subkey comes once, spelled as
    // first found.
    if (child.empty() || std::find(seen.begin(), seen.end(), AsciiUpper(child)) != seen.end()) continue;
    seen.push_back(AsciiUpper(child));
    subKeys.push_back(child);
  }
  return subKeys;
}

std::string Registry::ReadString(const std::string& key, const std::string& valueName) const {
  std::string k = Normalise(key);
  for (const auto& s : sections_)
    if (Normalise(s) == k) return ini_.ReadString(s, valueName, "");
  return {};
}

}  // namespace rendo
