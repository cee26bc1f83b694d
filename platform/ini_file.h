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

  // Each write goes to disk at once (a temporary file renamed over the old one), unless it leaves the
  // file's bytes as they are.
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
  std::string onDisk_;  // the file's bytes as last read or written
  std::vector<Line> lines_;
};

// Atomically replaces a file's content: a temporary file in the same folder is written, synced and renamed
// over the target, so a failure leaves the old file as it was. A file that is read-only (no write
// permission bit, or not writable by this user) is refused with EACCES, as the shell refuses it; a
// name under which stands anything but a regular file (a symbolic link, followed or dangling, a pipe,
// a device, a socket) with the kind of NotARegularFile (error_text.h), a folder with EISDIR. The
// temporary file is named ".<name>.<pid>.XXXXXX"; such files of the same name left by processes of
// this user that are gone (killed while writing) are removed first. Raises std::system_error.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// Files that hold a secret (the local settings with the database password): written with mode 0600,
// and an existing one with wider permissions is narrowed on its next write.
void KeepFilePrivate(const std::string& path);

// Log files (FB_ERROR.LOG and the like) are opened without following links (O_NOFOLLOW) and refused
// unless they are regular files, so that no one who may write a log folder turns a log line into a
// write elsewhere. Only the name an append is given may be a link, followed once, and only where none
// but the folder's owner (root or this user) could have put it: the installation's link from the
// program folder into the log folder. Both writes raise std::system_error.
std::string LogFileTarget(const std::string& path);                   // the file such a name leads to
void AppendToLogFile(const std::string& path, std::string_view bytes);   // created when missing
void RewriteLogFile(const std::string& path, std::string_view bytes);    // content replaced in place

// Whether a temporary file of ours, named with the pid of the process that wrote it, is left over: the
// process is gone, the file belongs to this user and no one holds a lock on it.
bool IsStaleTemporaryFile(const std::string& path, long pid);
std::string ReadWholeFile(const std::string& path);  // raises std::system_error
// At most limit bytes from the start of the file (a device such as /dev/zero ends there too).
std::string ReadFileUpTo(const std::string& path, size_t limit);  // raises std::system_error

}  // namespace rendo
