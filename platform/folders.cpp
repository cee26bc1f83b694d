/*
 * Works out where the program keeps its files. DetectFolders either lays every folder under
 * CORVIX_ROOT or derives them from the executable's location, XDG settings and the environment.
 * The result is cached once per process behind a mutex, and Folders hands out copies so SetFolders
 * can replace it from another thread. The path helpers here treat "/" as the only separator.
 */
#include "platform/folders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text.h"

namespace rendo {

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeDir() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  // Without HOME, the password database's home for the real user is used, and "/" when even that
  // fails.
  if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir;
  return "/";
}

// xdg-user-dir DOCUMENTS: the user-dirs.dirs entry, else ~/Documents.
std::string XdgDocuments() {
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty()) config = HomeDir() + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (!StartsWith(t, "XDG_DOCUMENTS_DIR=")) continue;
    std::string v = t.substr(std::string("XDG_DOCUMENTS_DIR=").size());
    // Values in user-dirs.dirs are normally quoted and may start with $HOME: "$HOME/Docs" becomes
    // the home folder plus "/Docs". An empty or relative value is skipped and the next matching
    // line tried.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (StartsWith(v, "$HOME")) v = HomeDir() + v.substr(5);
    if (!v.empty() && v[0] == '/') return ExcludeTrailingSeparator(v);
  }
  return HomeDir() + "/Documents";
}

std::optional<SpecialFolders>& Current() {
  static std::optional<SpecialFolders> folders;
  return folders;
}
std::mutex& CurrentMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

std::string ExecutablePath() {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string ExcludeTrailingSeparator(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ExtractFileName(const std::string& path) {
  auto pos = path.rfind('/');
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string ExtractFileDir(const std::string& path) {
  auto pos = path.rfind('/');
  // A name without a folder gives empty, and "/etc" gives "/" rather than empty.
  if (pos == std::string::npos) return {};
  if (pos == 0) return "/";
  return path.substr(0, pos);
}

void EnsurePrivateFolder(const std::string& path) {
  std::error_code ec;
  // Errors are ignored here; the lstat below decides whether a usable folder exists.
  fs::create_directories(path, ec);
  struct stat st {};
  // lstat rather than stat, so a symbolic link standing in place of the folder is refused, not
  // followed.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw std::runtime_error("フォルダ " + path + " を作成できません。");
  if (st.st_uid != ::getuid()) throw std::runtime_error("フォルダ " + path + " は別のユーザーのものです。");
  // chmod runs only when group or other bits are set, so an owner-only folder is left untouched.
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
    throw std::runtime_error("フォルダ " + path + " の権限を設定できません。");
}

SpecialFolders DetectFolders(const std::string& executablePath) {
  SpecialFolders f;
  std::string root = ExcludeTrailingSeparator(Env("CORVIX_ROOT"));
  std::string uid = std::to_string(::getuid());
  f.systemDir = "/usr";
  if (!root.empty()) {
    // A relative CORVIX_ROOT is made absolute against the current directory, so a later change of
    // directory does not move the folders.
    if (root[0] != '/') root = fs::absolute(root).string();
    f.appDir = root + "/app";
    f.appParentDir = root;
    f.commonAppData = root + "/ProgramData";
    f.documents = root + "/Documents";
    f.registryFile = root + "/registry.ini";
    f.tempDir = root + "/tmp";
    f.runDir = root + "/run";
    f.root = root;
    std::error_code ec;
    // Only the temp folder is created under the root, and a failure is ignored here.
    fs::create_directories(f.tempDir, ec);
    return f;
  }
  f.appDir = ExtractFileDir(executablePath);
  f.appParentDir = ExtractFileDir(f.appDir);
  f.commonAppData = "/var/lib";
  f.documents = XdgDocuments();
  f.registryFile = "/etc/corvix/registry.ini";
  std::string tmp = Env("TMPDIR");
  // The per-user temp folder under TMPDIR or /tmp: for uid 1000 and no TMPDIR, /tmp/rendo-1000.
  f.tempDir = (tmp.empty() ? std::string("/tmp") : ExcludeTrailingSeparator(tmp)) + "/rendo-" + uid;
  try {
    EnsurePrivateFolder(f.tempDir);
  } catch (const std::exception&) {
    f.tempDir.clear();  // an unusable TEMP reads as none
  }
  std::string runtime = Env("XDG_RUNTIME_DIR");
  // Without XDG_RUNTIME_DIR the run folder is per uid under /tmp, e.g. /tmp/corvix-1000.
  f.runDir = runtime.empty() ? "/tmp/corvix-" + uid : ExcludeTrailingSeparator(runtime) + "/corvix";
  return f;
}

SpecialFolders Folders() {
  std::lock_guard lock(CurrentMutex());
  auto& current = Current();
  // Detection happens once, at the first call, under the lock, so concurrent first callers share
  // one result.
  if (!current) current = DetectFolders(ExecutablePath());
  return *current;
}

void SetFolders(const SpecialFolders& folders) {
  std::lock_guard lock(CurrentMutex());
  Current() = folders;
}

std::string LogonUserName() {
  // Uses the effective user's database entry, and the USER variable when there is none.
  if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
  return Env("USER");
}

std::string ComputerName() {
  char name[256] = {};
  // One byte is held back so a truncated name still ends in the NUL of the zeroed buffer.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace rendo
