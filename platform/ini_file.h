// INI files as the Windows profile functions treat them: CP932 on disk, names without letter case,
// missing file, section or key reading as the default, writes keeping every other line as it was.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rendo {

class EIniError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  // Loads the file; a missing file is an empty one. An unreadable file raises EIniError.
  explicit IniFile(std::string path);

  const std::string& Path() const { return path_; }
  bool FileExists() const { return exists_; }

  // Value trimmed of blanks and of one pair of enclosing quotes; a value that is not CP932 raises ECodecError.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def = "") const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // The section's lines (comments and blank lines left out) joined with line feeds.
  std::string ReadSectionText(std::string_view section) const;
  std::vector<std::string> ReadSectionKeys(std::string_view section) const;
  // Section names in file order.
  std::vector<std::string> SectionNames() const;

  // Each write goes to disk at once (a temporary file renamed over the old one).
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);
  // Between these, writes collect in memory and go to disk as one replacement at the end.
  void BeginUpdate();
  void EndUpdate();

 private:
  struct Line {
    std::string raw;  // bytes as on disk, without the line break
  };
  struct Range {
    size_t header;  // index of the "[...]" line
    size_t end;     // one past the section's last line
  };
  std::vector<Range> FindSections(std::string_view sectionCp932) const;
  bool FindKey(std::string_view section, std::string_view key, size_t& lineIndex, std::string& rawValue) const;
  void Save();

  std::string path_;
  bool exists_ = false;
  int deferred_ = 0;
  bool dirty_ = false;
  std::vector<Line> lines_;
};

// Atomically replaces a file's content: a temporary file in the same folder is written, synced and renamed
// over the target, so a failure leaves the old file as it was. Raises std::system_error.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
std::string ReadWholeFile(const std::string& path);  // raises std::system_error

}  // namespace rendo
