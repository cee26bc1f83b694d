// Where the program reads and writes outside the data folders.
#pragma once

#include <string>

namespace rendo {

struct SpecialFolders {
  std::string appDir;         // folder of the executable (AppInfo.ini, progress.avi)
  std::string appParentDir;   // its parent (FB_ERROR.LOG, print, help, sql)
  std::string commonAppData;  // all-users application data folder
  std::string documents;      // the user's documents folder
  std::string registryFile;   // the local-machine registry stand-in
  std::string tempDir;        // the TEMP folder (private to the user)
  std::string systemDir;      // stands in for the Windows system folder
  std::string runDir;         // where named mutexes live
  std::string root;           // CORVIX_ROOT when it is set, else empty
};

// Folders for this process: under CORVIX_ROOT when it is set, else the real locations.
SpecialFolders DetectFolders(const std::string& executablePath);
// The process-wide folders; DetectFolders from /proc/self/exe until SetFolders is called. A copy:
// another thread may set them meanwhile.
SpecialFolders Folders();
void SetFolders(const SpecialFolders& folders);

std::string ExecutablePath();
// Creates the folder (and its parents) with the mode; refuses an existing one owned by another user.
// Raises std::runtime_error.
void EnsurePrivateFolder(const std::string& path);
// Joins a folder and a name with "/"; a trailing separator of the folder is not doubled.
std::string JoinPath(const std::string& folder, const std::string& name);
std::string ExcludeTrailingSeparator(std::string path);
std::string ExtractFileName(const std::string& path);
std::string ExtractFileDir(const std::string& path);

// The user's login name (empty when unknown) and the computer name (empty when unknown).
std::string LogonUserName();
std::string ComputerName();

}  // namespace rendo
