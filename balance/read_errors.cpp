/*
 * Reports failures of balance reads. ReportReadError shows a database error, then writes the same
 * text, with program, data and connection details and converted to CP932, to the log files.
 * ShowLinesDialog shows a comma-separated text as lines. RunReportingReadErrors runs a read and,
 * on failure, rolls back the transaction before reporting. It returns true only when the read
 * finishes, and errors other than the two database kinds are rethrown after the rollback.
 */
#include "balance/read_errors.h"

#include <cstdio>
#include <filesystem>

#include "app/system_def.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "db/ib_error_text.h"
#include "platform/cp932.h"
#include "platform/dates.h"
#include "platform/folders.h"
#include "platform/ini_file.h"

namespace rendo::balance {

void ReportReadError(const fb::EFbError& e, const std::string& context) {
  char codes[96];
  std::snprintf(codes, sizeof codes, "ErrCode<%lld>  SQLCODE<%d>", static_cast<long long>(e.Status), e.SqlCode);
  std::string text = context + "\r\n" + codes + "\r\n" + e.what() + "\r" + "\r\n" + db::GetIBErrorText(e.Status, e.SqlCode) + "\r\n";
  ShowMessageBox(MsgType::Error, MsgButtons::Ok, text);

  const app::TSystemDef& def = app::SystemDef();
  // Without a data module, the database name is left empty.
  std::string databaseName = db::HasDM() ? db::DM().IBDatabaseDAT.Name() : std::string();
  std::string log = text + "PG_VERSION[" RENDO_VERSION "]\r\n" + "DB_VERSION[" + def.DataVersion + "]\r\n" + "Serial[" +
                    db::AccInfo().Serial + "]\r\n" + "Server[" + def.HostName + "]\r\n" + "DatabaseName[" + databaseName +
                    "]\r\n" + LocalTimeStamp() + "\r\n" + def.PcName + "\r\n" + std::to_string(def.OpCode) + "\r\n";
  std::string bytes = ToCp932Lossy(log);
  // The logs are a help for the support; a folder that cannot take them does not stop the work. The
  // last error goes beside the log, in the log folder (installed: FB_ERROR.LOG is a link into it).
  if (def.AppParentDir.empty()) return;
  // Each write has its own try, so a failed append still lets FB_ERROR.TXT be rewritten.
  std::string logFile = JoinPath(def.AppParentDir, "FB_ERROR.LOG");
  try {
    std::filesystem::create_directories(def.AppParentDir);
    AppendToLogFile(logFile, bytes);
  } catch (const std::exception&) {
  }
  try {
    RewriteLogFile(JoinPath(ExtractFileDir(LogFileTarget(logFile)), "FB_ERROR.TXT"), bytes);
  } catch (const std::exception&) {
  }
}

void ShowLinesDialog(const std::string& text, MsgType type) {
  std::string shown;
  size_t from = 0;
  for (int piece = 1;; ++piece) {
    // From the 51st piece on, no comma is sought, so everything after the 50th comma stays on the
    // last line.
    size_t comma = piece < 51 ? text.find(',', from) : std::string::npos;
    shown += text.substr(from, comma == std::string::npos ? std::string::npos : comma - from) + "\r";
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  ShowMessageBox(type, MsgButtons::Ok, shown);
}

bool RunReportingReadErrors(fb::Transaction& t, const std::string& context, const std::function<void()>& read) {
  try {
    read();
    return true;
  } catch (const fb::EFbError& e) {
    db::RollbackIfStarted(t, t.Active());
    ReportReadError(e, context);
  } catch (const fb::EFbUsage& e) {
    db::RollbackIfStarted(t, t.Active());
    ShowLinesDialog(context + "," + e.what(), MsgType::Error);
  } catch (...) {
    db::RollbackIfStarted(t, t.Active());
    throw;
  }
  return false;
}

}  // namespace rendo::balance
