// The statements on paper: PDFs of the files the headless command writes for the demo's corporation
// and medical corporation, read back with poppler's pdftotext, pdfinfo and pdffonts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/cp932.h"
#include "platform/text.h"
#include "tests/standin_session.h"
#include "tests/test_support.h"
#include "print/statement_print.h"

namespace rendo {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// What the command printed, its errors after its output.
std::string Shell(const std::string& command) {
  test::CommandRun r = test::RunShell(command);
  return r.out + r.err;
}

// The text of each page, in order.
std::vector<std::string> PageTexts(const std::string& pdf) {
  std::string info = Shell("pdfinfo " + test::ShellQuoted(pdf));
  size_t at = info.find("Pages:");
  EXPECT_NE(at, std::string::npos) << info;
  if (at == std::string::npos) return {};
  int pages = std::stoi(info.substr(at + 6));
  std::vector<std::string> texts;
  for (int p = 1; p <= pages; ++p)
    texts.push_back(Shell("pdftotext -layout -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + pdf + "' -"));
  return texts;
}

// The title under the header of a page: its third non-empty line (company, period, title).
std::string TitleOf(const std::string& page) {
  std::istringstream in(page);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (!t.empty() && ++n == 2) return t;
  }
  return "";
}

struct Outcome {
  int status;
  std::string out, err;
};

Outcome InspectPdf(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = wizard::RunInspectPdf(args, out, err);
  return {status, out.str(), err.str()};
}

class Printing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { files_ = test::ExportDemoLinkageFiles(installation_, RENDO_EXPORT_BINARY); }
  static void TearDownTestSuite() { installation_.Remove(); }

  static test::SuiteInstallation installation_;
  static std::map<int, std::string> files_;
};
test::SuiteInstallation Printing::installation_;
std::map<int, std::string> Printing::files_;

// Every page: A4 portrait, the company, the period and its table's title on top, "n / N" at the foot;
// each table from a new page in the preview's order; known amounts on their table's pages; an empty
// statement says so; the Japanese font embedded.
TEST_F(Printing, PdfHoldsEachTableOnItsOwnPagesWithTheHeaderOnEveryPage) {
  struct Known {
    std::string table, label;  // a row of the table, found in the preview's model
  };
  const std::map<int, std::vector<Known>> known = {
      {1, {{"貸借対照表", "流動資産"}, {"損益計算書", "売上高"}, {"株主資本等変動計算書", "当期末残高"}}},
      {2, {{"貸借対照表", "流動資産"}, {"利益処分計算書", "当期未処分利益"}}},
  };
  for (int rec : {1, 2}) {
    SCOPED_TRACE(rec);
    TempDir dir;
    test::WriteBytes(dir / "株式会社①.xml", files_[rec]);
    Outcome r = InspectPdf({"--pdf", dir / "写し.pdf", dir / "株式会社①.xml"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir / "写し.pdf" + "\n");
    wizard::PreviewModel model = wizard::MakePreview(files_[rec]);

    std::string info = Shell("pdfinfo '" + dir / "写し.pdf" + "'");
    EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
    std::string fonts = Shell("pdffonts '" + dir / "写し.pdf" + "'");
    EXPECT_NE(fonts.find("IPAGothic"), std::string::npos) << fonts;
    // The columns emb, sub and uni of the font's line: embedded is the first.
    std::smatch m;
    static const std::regex kFlags(R"(IPAGothic[^\n]*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+)");
    ASSERT_TRUE(std::regex_search(fonts, m, kFlags)) << fonts;
    EXPECT_EQ(m[1].str(), "yes") << "embedded: " << fonts;

    std::vector<std::string> pages = PageTexts(dir / "写し.pdf");
    size_t rows = 0;
    for (const auto& t : model.Tables) rows += t.Rows.size();
    // A page for each table at least, and no page for fewer than ten rows of the model.
    EXPECT_GE(pages.size(), model.Tables.size());
    EXPECT_LE(pages.size(), model.Tables.size() + rows / 10);

    std::vector<std::string> titles;  // of the pages, a continued table once
    for (size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE(p + 1);
      EXPECT_NE(pages[p].find(model.Company), std::string::npos);
      EXPECT_NE(pages[p].find("事業年度 " + ReplaceAll(model.Period, "～", "〜")), std::string::npos) << pages[p];
      EXPECT_NE(pages[p].find(std::to_string(p + 1) + " / " + std::to_string(pages.size())), std::string::npos);
      EXPECT_NE(pages[p].find("株式会社①.xml"), std::string::npos) << "the source at the foot";
      std::string title = TitleOf(pages[p]);
      if (StartsWith(title, titles.empty() ? "\x01" : titles.back()) && Contains(title, "（続き）")) continue;
      EXPECT_FALSE(Contains(title, "（続き）")) << title;
      titles.push_back(title);
    }
    std::vector<std::string> expected;
    for (const auto& t : model.Tables) expected.push_back(t.Title);
    EXPECT_EQ(titles, expected);

    for (const auto& k : known.at(rec)) {
      const wizard::PreviewTable* table = nullptr;
      for (const auto& t : model.Tables)
        if (t.Title == k.table) table = &t;
      ASSERT_NE(table, nullptr) << k.table;
      std::string amount;
      for (const auto& row : table->Rows)
        if (row.Label == k.label && amount.empty()) amount = row.Value;
      ASSERT_FALSE(amount.empty()) << k.label;
      ASSERT_NE(amount.find(','), std::string::npos) << "a figure with separators: " << amount;
      bool found = false;
      for (const auto& page : pages)
        if (StartsWith(TitleOf(page), k.table) && Contains(page, k.label) && Contains(page, amount)) found = true;
      EXPECT_TRUE(found) << k.table << " " << k.label << " " << amount;
    }
    // The medical corporation's cost statement has no rows.
    for (const auto& page : pages) {
      if (TitleOf(page) == "製造原価報告書") {
        EXPECT_EQ(Contains(page, "この表に連動する項目はありません。"), rec == 2) << page;
      }
    }
  }
}

// Amounts stand right-aligned: every figure of the balance sheet's first page ends at the same place,
// at the right margin (15 mm from the edge of the 595 pt page).
TEST_F(Printing, AmountsEndAtTheRightMargin) {
  TempDir dir;
  test::WriteBytes(dir / "c.xml", files_[1]);
  ASSERT_EQ(InspectPdf({"--pdf", dir / "c.pdf", dir / "c.xml"}).status, 0);
  std::string words = Shell("pdftotext -bbox -f 2 -l 2 '" + dir / "c.pdf" + "' -");
  static const std::regex figure(R"re(xMax="([0-9.]+)"[^>]*>(-?[0-9]{1,3}(,[0-9]{3})+)</word>)re");
  int figures = 0;
  double first = 0;
  for (auto it = std::sregex_iterator(words.begin(), words.end(), figure); it != std::sregex_iterator(); ++it) {
    ++figures;
    EXPECT_NEAR(std::stod((*it)[1]), 595 - 15 * 72 / 25.4, 5.0) << (*it)[2];  // within 2 mm of the margin
    if (figures == 1) first = std::stod((*it)[1]);
    EXPECT_NEAR(std::stod((*it)[1]), first, 0.5) << (*it)[2];
  }
  EXPECT_GE(figures, 20) << words;
}

// A long table breaks over pages without losing or repeating a row; a group's heading never stands
// alone at the foot of a page.
TEST_F(Printing, LongTablesBreakOverPagesWithoutLosingARow) {
  constexpr int kItems = 130;
  auto label = [](int i) {
    char text[32];
    std::snprintf(text, sizeof text, "科目%03d", i);
    return std::string(text);
  };
  // The balance sheet's current assets in groups of the size given.
  auto pdf = [&](int group) {
    std::string items;
    for (int i = 1; i <= kItems; ++i) {
      items += "<Item Label=\"" + label(i) + "\">" + std::to_string(i * 1000) + "</Item>";
      if (i % group == 0 && i < kItems) items += "</CurrentAssets><CurrentAssets Label=\"流動資産\">";
    }
    std::string text = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<REPORT><SYSTEM/><BASIC><KOMONSAKINAME>"
                       "㈱長い表</KOMONSAKINAME></BASIC><DATA><BalanceSheet><CurrentAssets Label=\"流動資産\">" +
                       items + "</CurrentAssets></BalanceSheet></DATA></REPORT>";
    TempDir dir;
    test::WriteBytes(dir / "long.pdf", wizard::StatementsPdf(wizard::MakePreview(ToCp932(text))));
    return PageTexts(dir / "long.pdf");
  };
  // How many rows the first page of the table holds, its heading included.
  std::vector<std::string> pages = pdf(kItems);
  ASSERT_GE(pages.size(), 4u);
  int perPage = 1;
  for (int i = 1; i <= kItems; ++i) perPage += Contains(pages[1], label(i));
  // The group's heading again on top of each page its rows go on to.
  for (size_t p = 2; p < pages.size(); ++p) EXPECT_NE(pages[p].find("流動資産（続き）"), std::string::npos) << pages[p];
  // Groups that put the second heading on the last row of that page if nothing kept it with its rows.
  pages = pdf(perPage - 2);
  std::string all;
  for (size_t p = 1; p < pages.size(); ++p) {
    all += pages[p];
    EXPECT_EQ(TitleOf(pages[p]), p == 1 ? "貸借対照表" : "貸借対照表（続き）");
    std::istringstream in(pages[p]);
    std::string last, line;
    while (std::getline(in, line))
      if (!Trim(line).empty() && !Contains(line, " / ")) last = Trim(line);
    EXPECT_FALSE(StartsWith(last, "流動資産")) << pages[p];
  }
  for (int i = 1; i <= kItems; ++i) {
    size_t first = all.find(label(i));
    ASSERT_NE(first, std::string::npos) << label(i);
    EXPECT_EQ(all.find(label(i), first + 1), std::string::npos) << label(i) << " twice";
  }
}

// A file with faults is printed with the faults listed on the first page and its row marked; one that
// is not well-formed gives no PDF.
TEST_F(Printing, FaultsArePrintedAndBrokenFilesGiveNoPdf) {
  TempDir dir;
  std::string text = FromCp932(files_[1]);
  size_t at = text.find("Amount=\"", text.find("<BalanceSheet")) + 8;
  size_t end = text.find('"', at);
  text.replace(at, end - at, std::to_string(std::stoll(text.substr(at, end - at)) + 1000));
  test::WriteBytes(dir / "sum.xml", ToCp932(text));
  Outcome r = InspectPdf({"--pdf", dir / "sum.pdf", dir / "sum.xml"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("貸借対照表: 「流動資産」の金額 79,627,532 と その科目の合計 79,626,532 が一致しません（差額 1,000）。"),
            std::string::npos)
      << r.err;
  std::vector<std::string> pages = PageTexts(dir / "sum.pdf");
  ASSERT_GE(pages.size(), 2u);
  EXPECT_NE(pages[0].find("検査で 1 件の問題が見つかりました。"), std::string::npos) << pages[0];
  // The fault's words, whatever lines they were wrapped into.
  std::string words = ReplaceAll(ReplaceAll(Shell("pdftotext -f 1 -l 1 '" + dir / "sum.pdf" + "' -"), "\n", " "), "  ", " ");
  EXPECT_NE(words.find("「流動資産」の金額 79,627,532 と その科目の合計"), std::string::npos) << words;
  EXPECT_NE(pages[1].find("※流動資産"), std::string::npos) << pages[1];

  test::WriteBytes(dir / "broken.xml", ToCp932(ReplaceAll(FromCp932(files_[1]), "</DATA>", "")));
  r = InspectPdf({"--pdf", dir / "broken.pdf", dir / "broken.xml"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("well-formed"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "broken.pdf"));
}

TEST_F(Printing, RefusesWrongUsageUnreadableFilesAndUnwritablePdfs) {
  TempDir dir;
  test::WriteBytes(dir / "c.xml", files_[1]);
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--pdf", dir / "c.pdf"}, "usage: rendo-inspect --pdf"},
      {{dir / "c.xml", "--pdf"}, "usage: rendo-inspect --pdf"},
      {{"--pdf", dir / "c.pdf", "--html", dir / "c.xml"}, "rendo-inspect: unknown option --html"},
      {{"--pdf", dir / "c.pdf", dir / "none.xml"}, "rendo-inspect: cannot read " + dir / "none.xml"},
      {{"--pdf", dir / "no-folder/c.pdf", dir / "c.xml"}, "rendo-inspect: cannot write " + dir / "no-folder/c.pdf"},
  };
  for (const auto& c : cases) {
    Outcome r = InspectPdf(c.args);
    EXPECT_EQ(r.status, 2) << c.error;
    EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(dir / "c.pdf"));
}

// The command itself writes the PDF without a display.
TEST_F(Printing, CommandWritesThePdfWithoutADisplay) {
  TempDir dir;
  test::WriteBytes(dir / "c.xml", files_[2]);
  std::string cmd = "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY " + std::string(RENDO_INSPECT_BINARY) +
                    " --pdf '" + dir / "c.pdf" + "' '" + dir / "c.xml" + "' 2>'" + dir / "err.txt" + "' >/dev/null";
  int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << test::ReadBytes(dir / "err.txt");
  EXPECT_EQ(test::ReadBytes(dir / "err.txt"), "");
  EXPECT_NE(Shell("pdftotext '" + dir / "c.pdf" + "' -").find("医療法人社団"), std::string::npos);
}

}  // namespace
}  // namespace rendo
