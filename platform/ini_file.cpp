/*
 * Keeps an INI file as its raw CP932 lines and reads and writes it as Windows profile files are
 * handled: section and key names compare case-insensitively on ASCII letters only, and values
 * convert from and to UTF-8 at the edges. Every change rewrites the file unless BeginUpdate and
 * EndUpdate batch changes into one Save. Writes go through WriteFileAtomically, which replaces the
 * file by renaming a temporary in its folder and first removes stale temporaries of writers that
 * are gone. Log files are instead appended or rewritten in place through OpenLogFile. Paths marked
 * by KeepFilePrivate, held in a mutex-guarded set, are always written with mode 0600.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/cp932.h"
#include "platform/error_text.h"
#include "platform/text.h"

namespace rendo {

namespace fs = std::filesystem;

namespace {

std::string TrimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// Upper-cases ASCII letters, leaving the trail bytes of two-byte characters alone.
std::string FoldName(std::string_view bytes) {
  std::string r(bytes);
  for (size_t i = 0; i < r.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(r[i]);
    // A lead byte skips its trail byte, which may lie in the range of ASCII lowercase letters and
    // must not be case-folded.
    if (IsCp932LeadByte(c)) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      r[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return r;
}

bool IsSectionHeader(std::string_view raw, std::string& name) {
  std::string t = TrimBlanks(raw);
  if (t.empty() || t[0] != '[') return false;
  auto close = t.find(']');
  // A header without "]" takes the rest of the line as its name; anything after "]" is ignored.
  name = TrimBlanks(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

bool IsComment(std::string_view raw) {
  std::string t = TrimBlanks(raw);
  return !t.empty() && t[0] == ';';
}

bool SplitKeyLine(std::string_view raw, std::string& key, std::string& value) {
  if (IsComment(raw)) return false;
  auto eq = raw.find('=');
  if (eq == std::string_view::npos) return false;
  key = TrimBlanks(raw.substr(0, eq));
  value = TrimBlanks(raw.substr(eq + 1));
  // One pair of matching quotes, double or single, is stripped: 'a b' reads as a b.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return true;
}

// Names are compared as folded CP932 bytes, so a name CP932 cannot hold raises ECodecError.
std::string EncodeName(std::string_view name) { return FoldName(ToCp932(name)); }

}  // namespace

std::string ReadFileUpTo(const std::string& path, size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path);
  std::string data;
  char buffer[65536];
  while (data.size() < limit) {
    // Reads in chunks of at most 64 KiB and never past limit; a shorter file ends at read's zero.
    ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - data.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      throw std::system_error(e, std::generic_category(), path);
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

// max_size as the limit means the whole file.
std::string ReadWholeFile(const std::string& path) { return ReadFileUpTo(path, std::string().max_size()); }

namespace {

// Kept by any thread: read and changed under the lock.
std::mutex& PrivateFilesMutex() {
  static std::mutex m;
  return m;
}
std::set<std::string>& PrivateFiles() {
  static std::set<std::string> files;
  return files;
}

bool IsPrivate(const std::string& path) {
  // Paths are compared after lexical normalisation, so "a/./b" and "a/b" are the same entry; links
  // are not resolved.
  std::string key = fs::path(path).lexically_normal().string();
  std::lock_guard lock(PrivateFilesMutex());
  return PrivateFiles().count(key) != 0;
}

// ".<name>.<pid>.XXXXXX" → the pid; 0 for any other name.
long PidOfTemporaryName(const std::string& entry, const std::string& name) {
  std::string prefix = "." + name + ".";
  // For name "x.ini", ".x.ini.4211.Ab3dEf" gives 4211: beyond the prefix come at least one digit,
  // the dot and six mkstemp characters, hence the 8.
  if (entry.size() < prefix.size() + 8 || entry.compare(0, prefix.size(), prefix) != 0) return 0;
  size_t dot = entry.find('.', prefix.size());
  if (dot == std::string::npos || entry.size() - dot - 1 != 6) return 0;
  std::string digits = entry.substr(prefix.size(), dot - prefix.size());
  // More than nine digits is refused, so stol cannot overflow.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return 0;
  return std::stol(digits);
}

// A private file with wider permissions loses them; a link or anything but a regular file is left alone.
void NarrowToOwner(const std::string& path) {
  // O_NOFOLLOW makes the open fail on a link and O_NONBLOCK keeps a FIFO from holding it up;
  // fchmod then acts on the opened file, not on the name again.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  int failed = 0;
  // Only the owner's bits are kept: 0644 becomes 0600.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0)
    failed = errno;
  ::close(fd);
  if (failed) throw std::system_error(failed, std::generic_category(), path);
}

// The temporary files of the same name left by writers that are gone.
void RemoveStaleTemporaryFiles(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    std::string entry = it->path().filename().string();
    // A cheap filter before parsing: temporaries start with a dot and are longer than the name.
    if (entry.size() < name.size() + 2 || entry[0] != '.') continue;
    long pid = PidOfTemporaryName(entry, name);
    if (pid > 0 && IsStaleTemporaryFile(it->path().string(), pid)) ::unlink(it->path().c_str());
  }
}

}  // namespace

std::string LogFileTarget(const std::string& path) {
  struct stat st {}, folder {};
  // A path that is not a link, or does not exist, is used as it is.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  // Only a link that none but its folder's owner (root or this user) could have put there.
  std::string parent = fs::path(path).has_parent_path() ? fs::path(path).parent_path().string() : ".";
  // The folder must not be group- or other-writable and must belong to root or this user, and so
  // must the link; otherwise the path itself is returned and the later O_NOFOLLOW open refuses the
  // link.
  if (::stat(parent.c_str(), &folder) != 0 || (folder.st_mode & 022) != 0 ||
      (folder.st_uid != 0 && folder.st_uid != ::geteuid()) || (st.st_uid != 0 && st.st_uid != ::geteuid()))
    return path;
  std::error_code ec;
  fs::path target = fs::read_symlink(path, ec);
  if (ec) throw std::system_error(ec.value(), std::generic_category(), path);
  // A relative target is resolved against the link's folder.
  return target.is_absolute() ? target.string() : (fs::path(path).parent_path() / target).lexically_normal().string();
}

namespace {

// The log file opened for writing: never through a link, never anything but a regular file (a FIFO
// without a reader does not hold the open up).
int OpenLogFile(const std::string& target, int flags) {
  // The caller passes O_APPEND for appends; a newly created file gets 0666 narrowed by the umask.
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, 0666);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), target);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw std::system_error(EINVAL, std::generic_category(), target + " is not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void WriteAllAndClose(int fd, std::string_view bytes, const std::string& path) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      throw std::system_error(e, std::generic_category(), path);
    }
    written += static_cast<size_t>(n);
  }
  // close can report a delayed write error, so its failure is raised too.
  if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), path);
}

}  // namespace

void AppendToLogFile(const std::string& path, std::string_view bytes) {
  // The link is resolved first, so only a link LogFileTarget accepts is followed; any other link
  // fails in OpenLogFile.
  WriteAllAndClose(OpenLogFile(LogFileTarget(path), O_APPEND), bytes, path);
}

void RewriteLogFile(const std::string& path, std::string_view bytes) {
  // The path is opened unresolved, so a link there is refused, and truncation waits until the file
  // is known to be regular.
  int fd = OpenLogFile(path, 0);
  if (::ftruncate(fd, 0) != 0) {
    int e = errno;
    ::close(fd);
    throw std::system_error(e, std::generic_category(), path);
  }
  WriteAllAndClose(fd, bytes, path);
}

void KeepFilePrivate(const std::string& path) {
  std::string key = fs::path(path).lexically_normal().string();
  std::lock_guard lock(PrivateFilesMutex());
  PrivateFiles().insert(std::move(key));
}

bool IsStaleTemporaryFile(const std::string& path, long pid) {
  if (pid <= 0) return false;
  // Signal 0 only probes: success or EPERM means the process exists, so only ESRCH counts as gone.
  if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return false;  // alive (or not ours to ask)
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // A writer on another computer sharing the folder holds its lock.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // A lock held elsewhere means a writer is still at work, and the file is kept.
  bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  fs::path target(path);
  fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Keep the mode of the file being replaced; a new file gets the usual mode less the umask. A
  // read-only file is not replaced, nor anything that is not a regular file (a link, dangling or not,
  // a pipe, a device): it is never turned into a file.
  struct stat st {};
  mode_t mode;
  if (::lstat(path.c_str(), &st) == 0) {
    // A folder, link, FIFO, device or socket at the name is refused with its own error code.
    if (std::error_code kind = NotARegularFile(st.st_mode)) throw std::system_error(kind, path);
    // Without this check rename would replace a read-only file, since it needs write permission
    // only on the folder.
    if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)
      throw std::system_error(EACCES, std::generic_category(), path);
    mode = st.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so it is set to 0 and put back at once; umask 022
    // gives 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // A file marked by KeepFilePrivate is written 0600 whatever its old mode.
  if (IsPrivate(path)) mode = 0600;
  std::string name = target.filename().string();
  RemoveStaleTemporaryFiles(folder, name);
  // The temporary sits in the same folder so the rename stays within one file system and replaces
  // the file in one step.
  std::string tmpl = (folder / ("." + name + "." + std::to_string(::getpid()) + ".XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path);
  // Held while the file is written, so that no one takes it for a left-over.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  auto fail = [&](int e) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    throw std::system_error(e, std::generic_category(), path);
  };
  // mkstemp creates the file with mode 0600; fchmod gives it the chosen mode exactly, with no
  // umask applied.
  if (::fchmod(fd, mode) != 0) fail(errno);
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    written += static_cast<size_t>(n);
  }
  // The data reaches the disk before the rename, so a crash leaves either the old file or the
  // complete new one.
  if (::fsync(fd) != 0) fail(errno);
  if (::rename(tmpl.c_str(), path.c_str()) != 0) fail(errno);
  // close comes after rename, so the flock is held until the new file is in place.
  if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), path);
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  std::error_code ec;
  // A missing file reads as empty with exists_ false, and the first Save creates it.
  if (!fs::exists(path_, ec)) return;
  if (fs::is_directory(path_, ec)) throw EIniError(path_ + " はファイルではありません。");
  std::string data;
  try {
    data = ReadWholeFile(path_);
  } catch (const std::system_error& e) {
    throw EIniError(path_ + " を読み込めません: " + FileErrorText(e.code()));
  }
  exists_ = true;
  // Lines stay raw CP932 bytes; conversion happens only when a name or value is read or written.
  for (auto& l : SplitLines(data)) lines_.push_back({l});
  onDisk_ = std::move(data);
}

std::vector<IniFile::Range> IniFile::FindSections(std::string_view folded) const {
  std::vector<Range> found;
  std::string name;
  for (size_t i = 0; i < lines_.size(); ++i) {
    // A section may occur more than once; each occurrence runs from its header to the next header
    // or the end.
    if (!IsSectionHeader(lines_[i].raw, name) || FoldName(name) != folded) continue;
    size_t end = i + 1;
    std::string other;
    while (end < lines_.size() && !IsSectionHeader(lines_[end].raw, other)) ++end;
    found.push_back({i, end});
  }
  return found;
}

bool IniFile::FindKey(std::string_view section, std::string_view key, size_t& lineIndex, std::string& rawValue) const {
  std::string foldedKey = EncodeName(key);
  std::string k, v;
  for (const auto& r : FindSections(EncodeName(section))) {
    // The first matching key across all occurrences wins, in file order.
    for (size_t i = r.header + 1; i < r.end; ++i) {
      if (SplitKeyLine(lines_[i].raw, k, v) && FoldName(k) == foldedKey) {
        lineIndex = i;
        rawValue = v;
        return true;
      }
    }
  }
  return false;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  size_t index;
  std::string raw;
  if (!FindKey(section, key, index, raw)) return std::string(def);
  // The raw value converts from CP932 here; bytes that are not CP932 raise ECodecError.
  return FromCp932(raw);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  size_t index;
  std::string raw;
  if (!FindKey(section, key, index, raw)) return def;
  std::string t = Trim(raw);
  // A 0x prefix reads hexadecimal: "0x1F" gives 31, while a stray character, a value above
  // INT32_MAX or a failed parse returns def.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    try {
      size_t used = 0;
      long v = std::stol(t.substr(2), &used, 16);
      if (used == t.size() - 2 && v <= INT32_MAX) return static_cast<int32_t>(v);
    } catch (...) {
    }
    return def;
  }
  return StrToIntDef(t, def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // Any non-zero integer reads as true.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::SectionExists(std::string_view section) const { return !FindSections(EncodeName(section)).empty(); }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  size_t index;
  std::string raw;
  return FindKey(section, key, index, raw);
}

std::string IniFile::ReadSectionText(std::string_view section) const {
  std::string text;
  for (const auto& r : FindSections(EncodeName(section))) {
    for (size_t i = r.header + 1; i < r.end; ++i) {
      std::string t = TrimBlanks(lines_[i].raw);
      // Blank and comment lines are left out, and the lines of every occurrence are joined with
      // newlines.
      if (t.empty() || t[0] == ';') continue;
      if (!text.empty()) text += '\n';
      text += FromCp932(t);
    }
  }
  return text;
}

std::vector<std::string> IniFile::ReadSectionKeys(std::string_view section) const {
  std::vector<std::string> keys;
  std::string k, v;
  for (const auto& r : FindSections(EncodeName(section)))
    for (size_t i = r.header + 1; i < r.end; ++i)
      if (SplitKeyLine(lines_[i].raw, k, v)) keys.push_back(FromCp932(k));
  return keys;
}

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  std::string name;
  for (const auto& l : lines_)
    if (IsSectionHeader(l.raw, name)) names.push_back(FromCp932(name));
  return names;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Key and value are converted before anything changes, so a character CP932 lacks raises with
  // the lines untouched.
  std::string line = ToCp932(key) + "=" + ToCp932(value);
  size_t index;
  std::string raw;
  if (FindKey(section, key, index, raw)) {
    lines_[index].raw = line;
  } else {
    auto ranges = FindSections(EncodeName(section));
    if (ranges.empty()) {
      // A missing section is appended at the end of the file together with its key.
      lines_.push_back({"[" + ToCp932(section) + "]"});
      lines_.push_back({line});
    } else {
      // After the last non-blank line of the section's first occurrence.
      size_t at = ranges.front().end;
      while (at > ranges.front().header + 1 && TrimBlanks(lines_[at - 1].raw).empty()) --at;
      // Inserting before the section's trailing blank lines keeps the blank line that separates it
      // from the next section.
      lines_.insert(lines_.begin() + static_cast<long>(at), {line});
    }
  }
  Save();
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::EraseSection(std::string_view section) {
  auto ranges = FindSections(EncodeName(section));
  if (ranges.empty()) return;
  // Occurrences are erased from the last back so the earlier indexes stay valid.
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
    lines_.erase(lines_.begin() + static_cast<long>(it->header), lines_.begin() + static_cast<long>(it->end));
  Save();
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  size_t index;
  std::string raw;
  if (!FindKey(section, key, index, raw)) return;
  lines_.erase(lines_.begin() + static_cast<long>(index));
  Save();
}

void IniFile::BeginUpdate() { ++deferred_; }

void IniFile::EndUpdate() {
  // Only the outermost EndUpdate saves, and only when a change was deferred; an unmatched
  // EndUpdate does nothing.
  if (deferred_ > 0 && --deferred_ == 0 && dirty_) Save();
}

void IniFile::Save() {
  if (deferred_ > 0) {
    dirty_ = true;
    return;
  }
  dirty_ = false;
  std::string data;
  for (const auto& l : lines_) {
    data += l.raw;
    // Every line, the last included, ends in CRLF.
    data += "\r\n";
  }
  try {
    if (exists_ && data == onDisk_) {
      // Nothing changes: the file is left alone, but a private one loses wider permissions.
      if (IsPrivate(path_)) NarrowToOwner(path_);
      return;
    }
    // Settings are replaced as regular files only: a link or a device in their place is refused.
    struct stat st {};
    // Checked here so a link or device at the path is refused with EIniError before
    // WriteFileAtomically runs.
    if (::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      throw std::system_error(EINVAL, std::generic_category(), path_);
    WriteFileAtomically(path_, data);
  } catch (const std::system_error& e) {
    // Any system error becomes EIniError carrying the path and the Japanese reason.
    throw EIniError(path_ + " に書き込めません: " + FileErrorText(e.code()));
  }
  // exists_ and onDisk_ change only after a successful write, so after a failure the next Save
  // writes in full again.
  exists_ = true;
  onDisk_ = std::move(data);
}

}  // namespace rendo
