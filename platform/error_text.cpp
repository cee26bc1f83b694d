/*
 * Gives the non-regular-file kinds their own error category and turns file error codes into
 * Japanese text for users. NotARegularFile classifies an lstat mode, with a folder reported as
 * EISDIR. FileErrorText maps this category and common errno values to messages, and anything it
 * does not match falls back to the code's own message.
 */
#include "platform/error_text.h"

#include <sys/stat.h>

#include <cerrno>

namespace rendo {

namespace {

class NotAFileCategoryImpl : public std::error_category {
 public:
  const char* name() const noexcept override { return "not a file"; }
  std::string message(int value) const override {
    // These English texts serve code.message(), used for logs and as FileErrorText's fallback; a
    // value outside the enum falls through to the generic text.
    switch (static_cast<NotAFile>(value)) {
      case NotAFile::SymbolicLink: return "a symbolic link, not a regular file";
      case NotAFile::Fifo: return "a named pipe (FIFO), not a regular file";
      case NotAFile::Device: return "a device, not a regular file";
      case NotAFile::Socket: return "a socket, not a regular file";
    }
    return "not a regular file";
  }
};

}  // namespace

const std::error_category& NotAFileCategory() {
  static const NotAFileCategoryImpl category;
  return category;
}

std::error_code MakeErrorCode(NotAFile kind) { return {static_cast<int>(kind), NotAFileCategory()}; }

std::error_code NotARegularFile(unsigned mode) {
  // A regular file yields an empty error_code, which tests false, so a caller can branch on the
  // result directly.
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return {EISDIR, std::generic_category()};
  if (S_ISLNK(mode)) return MakeErrorCode(NotAFile::SymbolicLink);
  if (S_ISFIFO(mode)) return MakeErrorCode(NotAFile::Fifo);
  if (S_ISSOCK(mode)) return MakeErrorCode(NotAFile::Socket);
  // Block and character devices, and any other remaining type, are reported as Device.
  return MakeErrorCode(NotAFile::Device);
}

std::string FileErrorText(const std::error_code& code) {
  if (code.category() == NotAFileCategory()) {
    switch (static_cast<NotAFile>(code.value())) {
      case NotAFile::SymbolicLink: return "同じ名前のシンボリックリンクがあります(ファイルではないため置き換えません)。";
      case NotAFile::Fifo: return "同じ名前の名前付きパイプがあります(ファイルではないため置き換えません)。";
      case NotAFile::Device: return "同じ名前のデバイスがあります(ファイルではないため置き換えません)。";
      case NotAFile::Socket: return "同じ名前のソケットがあります(ファイルではないため置き換えません)。";
    }
  }
  // Both the generic and the system category are checked, since on POSIX both carry errno values.
  if (code.category() == std::generic_category() || code.category() == std::system_category()) {
    switch (code.value()) {
      case ENOENT: return "指定されたフォルダまたはファイルが見つかりません。";
      case ENOTDIR: return "パスの途中にフォルダではないものがあります。";
      case EISDIR: return "同じ名前のフォルダがあります。";
      case EACCES:
      case EPERM: return "アクセスが拒否されました(権限がありません)。";
      case ENOSPC:
      case EDQUOT: return "ディスクの空き容量が不足しています。";
      case EROFS: return "読み取り専用のファイルシステムです。";
      case ENAMETOOLONG: return "ファイル名またはパスが長すぎます。";
      case EBUSY:
      case ETXTBSY: return "ファイルが使用中です。";
      case EIO: return "ディスクの読み書きでエラーが発生しました。";
      default: break;
    }
  }
  return code.message();
}

}  // namespace rendo
