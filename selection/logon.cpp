/*
 * Carries out the logon dialog's OK step. The chosen server mode is stored in the application, the
 * matching section of the local settings file is read and the entered code is checked. Then the
 * system database is connected and a logon procedure identifies the operator. Each refusal goes
 * through Fail, which shows the message, records where the cursor goes and keeps the dialog open;
 * a failure of the logon procedure itself ends the application. After a granted logon the
 * operator's details are read and the mode is written back, so the next dialog proposes it.
 */
#include "selection/logon.h"

#include "app/app_info.h"
#include "app/environment.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "db/ib_error_text.h"
#include "platform/cursor.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace rendo::selection {

namespace {

app::TSystemDef& Def() { return app::SystemDef(); }

// Joins the lines with carriage returns, the line break the message texts use; no separator is
// added while the text built so far is empty, so {"a", "b"} gives "a\rb".
std::string Join(std::initializer_list<std::string> lines) {
  std::string s;
  for (const auto& l : lines) s += (s.empty() ? "" : "\r") + l;
  return s;
}

std::string AppName() { return app::App().AppDisplayName; }

}  // namespace

TLogonModel::TLogonModel() { SetMode(InitialMode()); }

int TLogonModel::InitialMode() const {
  try {
    // Any CONNECT value other than "1", a missing key and any failure to read the file give
    // stand-alone mode 0.
    return IniFile(Def().LocalIniPath).ReadString("APPLICATION", "CONNECT", "0") == "1" ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

void TLogonModel::SetMode(int mode) {
  // Anything but 1 is treated as 0, and the application-wide ServerMode is kept equal to mode_.
  mode_ = mode == 1 ? 1 : 0;
  app::App().ServerMode = mode_;
}

std::string TLogonModel::Greeting() const { return FormatS("%s を利用するには、", AppName()); }

TLogonModel::Result TLogonModel::Fail(const std::string& text, Focus focus) {
  ShowMessageBox(MsgType::Error, MsgButtons::Ok, text);
  focus_ = focus;
  return Result::Stay;
}

TLogonModel::Result TLogonModel::Ok(const std::string& codeText, const std::string& password) {
  focus_ = Focus::None;
  // The mode is written to the application again before the settings of its section are read.
  SetMode(mode_);
  const char* section = mode_ == 1 ? "SERVER" : "LOCAL";
  try {
    IniFile ini(Def().LocalIniPath);
    // A missing file or an empty section for the mode (SERVER for 1, LOCAL for 0) is refused
    // before anything is connected.
    if (!ini.FileExists() || IsBlank(ini.ReadSectionText(section))) return Fail(kIniReadFailed, Focus::None);
    app::ReadLocalSettings(section);
  } catch (const std::exception&) {
    return Fail(kIniReadFailed, Focus::None);
  }
  if (mode_ == 0) Def().HostName.clear();  // stand-alone has no server
  auto code = ParseInt32(codeText);
  // The code must be a whole number above 9 with no surrounding blanks: "9" or " 15" is refused
  // and the cursor goes to the code field.
  if (!code || *code <= 9 || Trim(codeText) != codeText) return Fail(kWrongCodeOrPassword, Focus::Code);
  if (mode_ == 1 && IsBlank(Def().HostName)) return Fail(kNoHostName + std::string(kServerSettingsHint), Focus::None);
  if (mode_ == 1 && IsBlank(Def().SysDir)) return Fail(kNoSysDir + std::string(kServerSettingsHint), Focus::None);

  db::TDM& dm = db::DM();
  // Any earlier connection is dropped first, so the connection below uses the settings just read.
  dm.DisconnectDef();
  try {
    // Reaching a server may take up to the connect timeout.
    BusyCursor busy;
    dm.fnAccDefConnected(Def().HostName, db::ConnectErrors::Raise);
  } catch (const fb::EFbError& e) {
    std::string text;
    // These statuses get a list of likely causes worded for the mode; any other database error
    // shows its status and error text.
    if (e.Status == 335544344 || db::IsConnectionLost(e)) {
      if (mode_ == 0)
        text = Join({"ログイン処理に失敗しました。以下の理由が考えられます。", "１）データファイルが見つからない。",
                     "２）別のプロセスがデータファイルを使用中。"});
      else
        text = Join({"ログイン処理に失敗しました。以下の理由が考えられます。",
                     "１）サーバー上でFireBirdサービスが起動しているか確認して下さい。",
                     "２）ログイン画面の[サーバー設定]ボタンを押して正しい情報が設定されているか確認して下さい。",
                     "３）Windowsファイヤーウォール(市販のセキュリティソフト含む)が有効の場合は、このアプリケーションがサーバーと通信できる状態か確認して下さい。"});
    } else {
      text = Join({"財務システムデータベースの接続処理に失敗しました。", "[例外内容]",
                   "(IBXエラーコード:" + std::to_string(e.Status) + ") " + db::GetIBErrorText(e.Status, e.SqlCode)});
    }
    return Fail(text, Focus::None);
  } catch (const std::exception& e) {
    return Fail(Join({"財務システムデータベースの接続処理に失敗しました。", "[例外内容]", e.what()}), Focus::None);
  }

  int num = 0, loginCode = 0, jobLevel = 0;
  try {
    fb::TransactionGuard guard(dm.IBTransactionDEF);
    Def().OpCode = 0;
    auto q = dm.CreateAccQuery("ACCDEF", 0);
    q->SetSQL("SELECT NUM,LOGINCODE,JOBLEVEL FROM LOGONUSERTEST(:PCNAME,:GROUPID,:OPCODE,:APPVERSION,:PASWORD)");
    q->SetParam("PCNAME", Def().PcName);
    q->SetParam("GROUPID", int64_t{Def().GroupId});
    q->SetParam("OPCODE", int64_t{*code});
    q->SetParam("APPVERSION", int64_t{2});
    q->SetParam("PASWORD", password);
    q->Open();
    if (!q->Eof()) {
      num = q->FieldByName("NUM").AsInteger();
      loginCode = q->FieldByName("LOGINCODE").AsInteger();
      jobLevel = q->FieldByName("JOBLEVEL").AsInteger();
    } else {
      // -99 marks a procedure that returned no row; like any NUM other than 0, 1, -1 and -3, it
      // keeps the dialog open without a message.
      num = -99;
    }
    q->Close();
    guard.Commit();
  } catch (const std::exception& e) {
    std::string text = FormatS("ログイン処理に失敗しました。\r%sを終了します。", AppName());
    // A database error is reported with its details before the message; other exceptions show the
    // message together with their text.
    if (auto fe = dynamic_cast<const fb::EFbError*>(&e)) {
      dm.ReportIBError(*fe, "TLogonBox.OKBtnClick", "", 1);
      ShowMessageBox(MsgType::Error, MsgButtons::Ok, text);
    } else {
      db::ShowErrorDetail(text, e.what());
    }
    return Result::EndApplication;
  }

  lastNum_ = num;
  if (num == -1) return Fail(kWrongCodeOrPassword, Focus::Code);
  if (num == -3) return Fail(kAlreadyLoggedOn, Focus::None);
  if (num != 0 && num != 1) return Result::Stay;

  Def().LoginCode = loginCode;
  // The operator code combines group and login code: group 3 with login code 12 gives 30012.
  Def().OpCode = Def().GroupId * 10000 + loginCode;
  Def().JobLevel = jobLevel;
  // These are reset before reading, so a failed read below leaves them empty rather than holding
  // values from an earlier logon.
  Def().OpName.clear();
  Def().Jimusho = false;
  Def().Okiniiri.clear();
  Def().MyNumberAdmin = false;
  try {
    fb::TransactionGuard g(dm.IBTransactionDEF);
    auto q = dm.CreateAccQuery("ACCDEF", 0);
    q->SetSQL("SELECT OPNAME,JIMUSHO,OKINIIRI FROM OPERATOR WHERE GROUPID=:GROUPID AND OPCODE=:OPCODE");
    q->SetParam("GROUPID", int64_t{Def().GroupId});
    q->SetParam("OPCODE", int64_t{loginCode});
    for (q->Open(); !q->Eof(); q->Next()) {  // the last row counts
      Def().OpName = q->FieldByName("OPNAME").AsString();
      Def().Jimusho = q->FieldByName("JIMUSHO").AsInteger() == 1;
      Def().Okiniiri = q->FieldByName("OKINIIRI").AsString();
    }
    q->Close();
    g.Commit();
  } catch (const std::exception&) {
    // the name, the office flag and the favourites stay empty
  }
  // The number-administration flag is read in its own transaction, so a failure here keeps the
  // name read above and resets only this flag.
  try {
    fb::TransactionGuard g(dm.IBTransactionDEF);
    auto q = dm.CreateAccQuery("ACCDEF", 0);
    q->SetSQL("SELECT MYNUMBER_ADM FROM OPERATOR WHERE (GROUPID=:GROUPID) AND (OPCODE=:OPCODE)");
    q->SetParam("GROUPID", int64_t{Def().GroupId});
    q->SetParam("OPCODE", int64_t{loginCode});
    for (q->Open(); !q->Eof(); q->Next()) Def().MyNumberAdmin = q->FieldByName("MYNUMBER_ADM").AsInteger() == 1;
    q->Close();
    g.Commit();
  } catch (const std::exception&) {
    Def().MyNumberAdmin = false;
  }
  try {
    // Written only after a granted logon, so a refused attempt does not change the proposed mode.
    IniFile(Def().LocalIniPath).WriteString("APPLICATION", "CONNECT", std::to_string(mode_));
  } catch (const std::exception&) {
    // the next logon proposes the other mode; nothing else depends on it
  }
  return Result::LoggedOn;
}

}  // namespace rendo::selection
