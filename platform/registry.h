// Read-only local-machine registry on an INI file: a section is a key path ("SOFTWARE\Vendor\Product"),
// its entries the key's string values; subkeys are the sections one level below, in file order.
#pragma once

#include <string>
#include <vector>

#include "platform/ini_file.h"

namespace rendo {

class Registry {
 public:
  explicit Registry(const std::string& file);  // a missing file is an empty registry

  bool KeyExists(const std::string& key) const;
  std::vector<std::string> SubKeys(const std::string& key) const;
  std::string ReadString(const std::string& key, const std::string& valueName) const;  // empty when absent

 private:
  IniFile ini_;
  std::vector<std::string> sections_;
};

}  // namespace rendo
