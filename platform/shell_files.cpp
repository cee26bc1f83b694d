/*
 * Guards and performs file operations on the local file system. IsProtectedPath refuses a blank
 * path, the root and the system folder, and ShellCopy and ShellDelete check it before touching
 * anything. ShellDelete either removes a path for good or, when undo is asked for and the user's
 * trash has both its files and info folders, moves the path there with a .trashinfo record beside
 * it. ShortPathName and UniversalName only compute names: the fully resolved path, and the network
 * source of a path that lies under an NFS or CIFS mount listed in a mounts table.
 */
#include "platform/shell_files.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/folders.h"
#include "platform/text.h"

namespace rendo {

namespace fs = std::filesystem;

bool IsProtectedPath(const std::string& path) {
  if (IsBlank(path)) return true;
  // Compared as the folders they name: "/usr/.", "//usr" and "/usr/lib/.." are the system folder.
  std::error_code ec;
  // Trim comes first so surrounding blanks do not make a different path; when absolute or
  // weakly_canonical fails, only the lexical normal form is compared.
  fs::path p = fs::weakly_canonical(fs::absolute(Trim(path), ec), ec);
  if (ec) p = fs::path(Trim(path)).lexically_normal();
  std::string normal = ExcludeTrailingSeparator(p.string());
  // The system folder matches both as configured and with its symlinks resolved; the resolved form
  // counts only when resolving it raised no error.
  fs::path system = fs::weakly_canonical(Folders().systemDir, ec);
  return normal == "/" || normal == ExcludeTrailingSeparator(Folders().systemDir) ||
         (!ec && normal == ExcludeTrailingSeparator(system.string()));
}

bool ShellCopy(const std::string& from, const std::string& to) {
  if (IsProtectedPath(from) || IsProtectedPath(to)) return false;
  std::error_code ec;
  if (fs::is_directory(from, ec)) {
    // A folder's contents are copied into the target, which is created if missing, and files of
    // the same name are replaced.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  } else {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  }
  return !ec;
}

namespace {

std::string TrashFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME wins when set and not empty; otherwise HOME=/home/u gives
  // /home/u/.local/share/Trash.
  std::string base = data && *data ? std::string(data) : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.local/share";
  return base + "/Trash";
}

std::string PercentEncodePath(const std::string& path) {
  std::ostringstream out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out << c;
    } else {
      static const char* hex = "0123456789ABCDEF";
      // Each byte outside letters, digits and / - _ . ~ becomes % and its two hex halves, so a
      // space gives %20.
      out << '%' << hex[c >> 4] << hex[c & 15];
    }
  }
  return out.str();
}

bool HasTrash() {
  std::string trash = TrashFolder();
  std::error_code ec;
  return fs::is_directory(trash + "/files", ec) && fs::is_directory(trash + "/info", ec);
}

bool MoveToTrash(const std::string& path) {
  std::string trash = TrashFolder();
  std::error_code ec;
  std::string name = ExtractFileName(ExcludeTrailingSeparator(path));
  std::string candidate = name;
  // The first name free in both folders is taken: report.txt, then report.txt.2, report.txt.3 and
  // so on.
  for (int n = 2; fs::exists(trash + "/files/" + candidate, ec) || fs::exists(trash + "/info/" + candidate + ".trashinfo", ec); ++n)
    candidate = name + "." + std::to_string(n);
  std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", std::localtime(&now));
  {
    // The record is written and closed in its own scope before anything moves; if writing it
    // fails, the path stays where it is.
    std::ofstream info(trash + "/info/" + candidate + ".trashinfo");
    info << "[Trash Info]\nPath=" << PercentEncodePath(fs::absolute(path).string()) << "\nDeletionDate=" << stamp << "\n";
    if (!info) return false;
  }
  std::string target = trash + "/files/" + candidate;
  fs::rename(path, target, ec);
  if (ec == std::errc::cross_device_link) {
    // Another file system: copied into the trash, then removed here.
    ec.clear();
    // copy_symlinks keeps links as links instead of copying what they point to.
    fs::copy(path, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec) fs::remove_all(path, ec);
  }
  if (ec) {
    // On failure the partial copy and the record under the chosen name are both removed again.
    std::error_code ignored;
    fs::remove_all(target, ignored);
    fs::remove(trash + "/info/" + candidate + ".trashinfo", ignored);
  }
  return !ec;
}

}  // namespace

bool ShellDelete(const std::string& path, bool allowUndo) {
  if (IsProtectedPath(path)) return false;
  std::error_code ec;
  // symlink_status looks at a link itself, so a dangling symlink still counts as existing and the
  // link is what gets removed.
  if (!fs::exists(fs::symlink_status(path, ec))) return false;
  if (allowUndo && HasTrash()) return MoveToTrash(path);
  fs::remove_all(path, ec);
  return !ec;
}

std::string ShortPathName(const std::string& path) {
  std::error_code ec;
  // canonical needs the path to exist and resolves every symlink, "." and "..".
  auto p = fs::canonical(path, ec);
  return ec ? std::string() : p.string();
}

std::string UniversalName(const std::string& path, const std::string& mountsFile) {
  std::ifstream in(mountsFile);
  std::string line, bestSource, bestTarget;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string source, target, type;
    if (!(fields >> source >> target >> type)) continue;
    // Only network file systems count; among the mounts holding the path the longest mount point
    // wins, so /mnt/s/a.txt on a mount of //srv/share at /mnt/s gives //srv/share/a.txt.
    if (type != "nfs" && type != "nfs4" && type != "cifs" && type != "smb3") continue;
    std::string t = ExcludeTrailingSeparator(target);
    // The slash added to the prefix keeps /mnt/sx from matching a mount on /mnt/s, while a mount
    // on / matches every absolute path.
    bool under = path == t || StartsWith(path, t == "/" ? t : t + "/");
    if (under && t.size() > bestTarget.size()) {
      bestTarget = t;
      bestSource = source;
    }
  }
  if (bestTarget.empty()) return path;
  // For a root mount nothing is cut, so the whole path follows the source.
  std::string rest = path.substr(bestTarget == "/" ? 0 : bestTarget.size());
  return ExcludeTrailingSeparator(bestSource) + rest;
}

}  // namespace rendo
