#include "platform/error_text.h"

#include <cerrno>

namespace rendo {

std::string FileErrorText(const std::error_code& code) {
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
