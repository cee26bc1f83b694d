// rendo-envelope: writes the linkage file's envelope (REPORT with SYSTEM and BASIC) for a company and
// fiscal year through the wizard's own start-up road, without a window. The statements (DATA) are not
// written by this command.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/environment.h"
#include "linkage/xml_writer.h"
#include "platform/dates.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "wizard/main_window_logic.h"

namespace {

constexpr const char* kUsage =
    "使い方: rendo-envelope --company 会社名 --from yyyymmdd --to yyyymmdd --out ファイル\n"
    "\n"
    "CORVIX_ROOT (または実際のインストール先) の AppInfo.ini、レジストリ、ローカル設定を読み、\n"
    "連動ファイルの REPORT / SYSTEM / BASIC を Shift_JIS で書き出します。DATA は書き出しません。\n";

// Takes exactly eight digits as yyyymmdd, for example "20240331" gives 2024, 3 and 31. Any other
// length, or a part that does not parse, gives no date.
std::optional<rendo::Date> ParseYmd(const std::string& text) {
  if (text.size() != 8) return std::nullopt;
  auto y = rendo::ParseInt32(text.substr(0, 4)), m = rendo::ParseInt32(text.substr(4, 2)),
       d = rendo::ParseInt32(text.substr(6, 2));
  if (!y || !m || !d) return std::nullopt;
  return rendo::Date::Encode(*y, *m, *d);
}

// Every caller-window call does nothing here, so the wizard's logic can run without a window or a
// caller.
class NoWindow : public rendo::ICallerWindow {
 public:
  void Disable(uint32_t) override {}
  void Enable(uint32_t) override {}
  void BringToForeground(uint32_t) override {}
  void PostMessage(uint32_t, int32_t, int32_t, int32_t) override {}
};

}  // namespace

int main(int argc, char** argv) {
  std::string company, from, to, out;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the option as its value. It is false when the option is the last
    // argument.
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--company") ok = value(company);
    else if (a == "--from") ok = value(from);
    else if (a == "--to") ok = value(to);
    else if (a == "--out") ok = value(out);
    else ok = false;
    // An unknown option, or one missing its value, ends with status 2.
    if (!ok) {
      std::fprintf(stderr, "不正な引数です: %s\n\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  auto start = ParseYmd(from), end = ParseYmd(to);
  // For example, --from 20240401 --to 20240331 is refused because the end comes before the start.
  if (out.empty() || !start || !end || *end < *start) {
    std::fprintf(stderr, "会社名・期首・期末(yyyymmdd)・出力ファイルを正しく指定してください。\n\n%s", kUsage);
    return 2;
  }

  // Set before FormCreate so that start-up messages are printed on the console, not shown as
  // boxes.
  rendo::SetMessageService(std::make_shared<rendo::ConsoleMessageService>());
  NoWindow noWindow;
  rendo::wizard::TForm1Logic form(rendo::ExecutablePath(), noWindow);
  // Runs the wizard's start-up with no arguments. Either step failing ends with status 1.
  if (!form.FormCreate({}) || !form.InitApplication()) return 1;

  auto& frame = *form.Frame;
  frame.CompanyName = company;
  frame.StartDate = *start;
  frame.EndDate = *end;
  frame.OutputPath = out;
  try {
    // SYSTEM is written before BASIC, and the file is saved only if both succeed.
    rendo::TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    frame.SetSystemNode(doc);
    frame.SetBasicNode(doc);
    doc.SaveToFile(out);
  } catch (const std::exception& e) {
    // Carriage returns in the message become newlines for the console.
    std::fprintf(stderr, "%s\n", rendo::ReplaceAll(e.what(), "\r", "\n").c_str());
    return 1;
  }
  std::printf("%s\n", out.c_str());
  return 0;
}
