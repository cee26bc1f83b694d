// The operating system's common file errors told in Japanese, as the users read every other message.
#pragma once

#include <string>
#include <system_error>

namespace rendo {

// The reason of a failed file operation: Japanese for the errors a user can act on (a folder that
// does not exist or is not a folder, no permission, a full disk, a read-only file system, ...), the
// system's own text for any other.
std::string FileErrorText(const std::error_code& code);

}  // namespace rendo
