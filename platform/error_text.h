// The operating system's common file errors told in Japanese, as the users read every other message.
#pragma once

#include <string>
#include <system_error>

namespace rendo {

// The reason of a failed file operation: Japanese for the errors a user can act on (a folder that
// does not exist or is not a folder, no permission, a full disk, a read-only file system, ...), the
// system's own text for any other.
std::string FileErrorText(const std::error_code& code);

// What stands under a name that was to be written as a file and is not a regular file: a symbolic
// link (dangling or not), a named pipe, a device, a socket. Never replaced by a file.
enum class NotAFile { SymbolicLink = 1, Fifo, Device, Socket };
const std::error_category& NotAFileCategory();
std::error_code MakeErrorCode(NotAFile kind);
// The kind of a non-regular file of the mode (lstat's), with the folder as EISDIR; no error for a
// regular file.
std::error_code NotARegularFile(unsigned mode);

}  // namespace rendo
