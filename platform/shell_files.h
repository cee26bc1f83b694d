// Shell file operations: copy and delete, deletion optionally into the user's trash.
#pragma once

#include <string>

namespace rendo {

// Refused targets: a blank path, "/" and the system folder (the callers' "drive root" and "system folder").
bool IsProtectedPath(const std::string& path);

// Copies a file or a folder tree; existing files are replaced. False on failure (nothing raised).
bool ShellCopy(const std::string& from, const std::string& to);
// Deletes a file or folder tree; with allowUndo it goes to the freedesktop trash when the user has one.
bool ShellDelete(const std::string& path, bool allowUndo);

// The canonical absolute path (what a short 8.3 name stands for here); empty when it does not exist.
std::string ShortPathName(const std::string& path);
// For a path on an NFS or CIFS mount the mount source joined with the rest; else the path itself.
std::string UniversalName(const std::string& path, const std::string& mountsFile = "/proc/self/mounts");

}  // namespace rendo
