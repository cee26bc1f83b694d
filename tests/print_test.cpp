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

// The paper's additions (below), checked within the first test: the suite's files take long to make.
void PaperAddsUpWithTotalLinesAndTriangles(std::map<int, std::string>& files);
void StatementsChooseTheTablesPrinted(std::map<int, std::string>& files);
void CombinedPdfListsEachFileWithTheRightPage(std::map<int, std::string>& files);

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
  {
    SCOPED_TRACE("total lines and triangles");
    PaperAddsUpWithTotalLinesAndTriangles(files_);
  }
  {
    SCOPED_TRACE("--statements");
    StatementsChooseTheTablesPrinted(files_);
  }
  {
    SCOPED_TRACE("--pdf-combined");
    CombinedPdfListsEachFileWithTheRightPage(files_);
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



// Whole yen of a file's amount text; the empty text is 0.
long long FileYen(const std::string& text) { return text.empty() ? 0 : std::stoll(text); }

// The balance sheet's sums worked out from the file's own figures: the groups' amounts under assets
// and liabilities, the net-asset items that are not subtotals (…合計).
struct BalanceFigures {
  long long assets = 0, liabilities = 0, netAssets = 0;
};
BalanceFigures BalanceOf(const std::string& bytes) {
  LinkageElement root = ReadLinkageForComparison(bytes);
  const LinkageElement* bs = root.Child("DATA")->Child("BalanceSheet");
  BalanceFigures f;
  for (const auto& group : bs->Child("Assets")->Children) f.assets += FileYen(group.Attribute("Amount") ? *group.Attribute("Amount") : "");
  for (const auto& group : bs->Child("Liabilities")->Children)
    f.liabilities += FileYen(group.Attribute("Amount") ? *group.Attribute("Amount") : "");
  for (const auto& item : bs->Child("NetAssets")->Children) {
    const std::string& label = *item.Attribute("Label");
    if (label.size() < 6 || label.compare(label.size() - 6, 6, "合計") != 0) f.netAssets += item.Text.empty() ? 0 : std::stoll(item.Text);
  }
  return f;
}

// A label and its figure on one line of a page's text.
bool HasLine(const std::string& text, const std::string& label, const std::string& figure) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (StartsWith(t, label + " ") && t.size() >= figure.size() && t.compare(t.size() - figure.size(), figure.size(), figure) == 0)
      return true;
  }
  return false;
}

std::string OnPaper(long long yen) {
  std::string grouped = GroupedAmount(std::to_string(yen < 0 ? -yen : yen));
  return yen < 0 ? "△" + grouped : grouped;
}

// The balance sheet on paper ends each side with its total (the file's figures added up) and
// balances; the income statement keeps its profit stages; negatives and deductions stand with △,
// never with a minus sign.
void PaperAddsUpWithTotalLinesAndTriangles(std::map<int, std::string>& files) {
  for (int rec : {1, 2}) {
    SCOPED_TRACE(rec);
    TempDir dir;
    test::WriteBytes(dir / "f.xml", files[rec]);
    ASSERT_EQ(InspectPdf({"--pdf", dir / "f.pdf", "--statements", "bs,pl,cost", dir / "f.xml"}).status, 0);
    std::string all;
    for (const auto& page : PageTexts(dir / "f.pdf")) all += page;
    BalanceFigures f = BalanceOf(files[rec]);
    EXPECT_TRUE(HasLine(all, "資産合計", OnPaper(f.assets))) << all;
    EXPECT_TRUE(HasLine(all, "負債合計", OnPaper(f.liabilities))) << all;
    EXPECT_TRUE(HasLine(all, "純資産合計", OnPaper(f.netAssets))) << all;
    EXPECT_TRUE(HasLine(all, "負債純資産合計", OnPaper(f.liabilities + f.netAssets))) << all;
    EXPECT_EQ(f.assets, f.liabilities + f.netAssets) << "the demo's books balance";
    // The profit stages as the file carries them (the medical corporation has no gross profit).
    LinkageElement root = ReadLinkageForComparison(files[rec]);
    const LinkageElement* pl = root.Child("DATA")->Child("IncomeStatement");
    int stages = 0;
    for (const char* stage : {"GrossProfit", "OperatingIncome", "OrdinaryIncome", "IncomeBeforeIncomeTaxes", "NetIncome"}) {
      const LinkageElement* e = pl->Child(stage);
      if (!e) continue;
      ++stages;
      const std::string* amount = e->Attribute("Amount");
      EXPECT_TRUE(HasLine(all, *e->Attribute("Label"), OnPaper(FileYen(amount ? *amount : "")))) << stage;
    }
    EXPECT_EQ(stages, rec == 1 ? 5 : 4);
    // Every negative item of the file with △, no figure with a minus sign.
    int negatives = 0;
    for (const auto* item : root.Child("DATA")->Descendants("Item")) {
      if (!StartsWith(item->Text, "-")) continue;
      ++negatives;
      EXPECT_TRUE(HasLine(all, *item->Attribute("Label"), OnPaper(FileYen(item->Text)))) << *item->Attribute("Label");
    }
    EXPECT_GT(negatives, 0);
    EXPECT_FALSE(std::regex_search(all, std::regex("-[0-9]"))) << all;
    // Deductions the file carries as positive amounts: with △ as well.
    int deductions = 0;
    for (const auto* item : root.Child("DATA")->Descendants("Item")) {
      const std::string& label = *item->Attribute("Label");
      if (label != "売上値引戻り高" && label != "期末商品棚卸高" && label != "期末材料棚卸高") continue;
      ASSERT_FALSE(StartsWith(item->Text, "-")) << label;
      ++deductions;
      EXPECT_TRUE(HasLine(all, label, "△" + GroupedAmount(item->Text))) << label;
    }
    EXPECT_EQ(deductions, rec == 1 ? 3 : 0);
    // The cost statement's closing work in process, a group made of its one item: both with △.
    const LinkageElement* closing = root.Child("DATA")->Child("ScheduleCostGoodsManufactured")->Child("WorkProcessClosingInventories");
    EXPECT_EQ(closing != nullptr, rec == 1) << "the medical corporation's cost statement is empty";
    const std::string* amount = closing ? closing->Attribute("Amount") : nullptr;
    if (rec == 1) ASSERT_TRUE(amount && !StartsWith(*amount, "-"));
    if (amount) EXPECT_TRUE(HasLine(all, *closing->Attribute("Label"), "△" + GroupedAmount(*amount))) << all;
  }
}

// The total lines are worked out on paper from the figures as they stand: a balance sheet that does
// not balance shows it, a subtotal item is not added twice, a figure that is not a number leaves its
// totals open, and without liabilities or net assets there is no right side to total.
TEST(PaperTotals, BalanceTotalsShowWhatTheFiguresAddUpTo) {
  struct Case {
    std::string what, sheet;
    std::vector<std::pair<std::string, std::string>> lines;  // label, figure; figure empty: no such line
  } cases[] = {
      {"not balancing",
       "<Assets Label=\"資産の部\"><CurrentAssets Label=\"流動資産\" Amount=\"1000\"><Item Label=\"現金\">1000</Item>"
       "</CurrentAssets><NoncurrentAssets Label=\"固定資産\" Amount=\"-50\"><Item Label=\"減価償却累計額\">-50</Item>"
       "</NoncurrentAssets><DeferredAssets Label=\"繰延資産\"/></Assets><Liabilities Label=\"負債の部\">"
       "<CurrentLiabilities Label=\"流動負債\" Amount=\"300\"><Item Label=\"買掛金\">300</Item></CurrentLiabilities>"
       "</Liabilities><NetAssets Label=\"純資産の部\"><Item Label=\"資本金\">500</Item><Item Label=\"資本剰余金合計\">500</Item>"
       "<Item Label=\"繰越利益剰余金\">-1200</Item></NetAssets>",
       {{"資産合計", "950"}, {"負債合計", "300"}, {"純資産合計", "△700"}, {"負債純資産合計", "△400"}}},
      {"not a number",
       "<Assets Label=\"資産の部\"><CurrentAssets Label=\"流動資産\" Amount=\"1000\"/></Assets>"
       "<NetAssets Label=\"純資産の部\"><Item Label=\"資本金\">千円</Item></NetAssets>",
       {{"資産合計", "1,000"}, {"純資産合計", "―"}, {"負債純資産合計", "―"}, {"負債合計", ""}}},
      {"assets only",
       "<Assets Label=\"資産の部\"><CurrentAssets Label=\"流動資産\" Amount=\"1000\"/></Assets>",
       {{"資産合計", "1,000"}, {"負債純資産合計", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<REPORT><SYSTEM/><BASIC><KOMONSAKINAME>㈱合計</KOMONSAKINAME>"
                       "</BASIC><DATA><BalanceSheet>" + c.sheet + "</BalanceSheet></DATA></REPORT>";
    TempDir dir;
    test::WriteBytes(dir / "t.pdf", wizard::StatementsPdf(wizard::MakePreview(ToCp932(text)), "", {"BalanceSheet"}));
    // pdftotext reads the horizontal bar as an em dash.
    std::string page = ReplaceAll(PageTexts(dir / "t.pdf").at(0), "—", "―");
    for (const auto& [label, figure] : c.lines) {
      if (figure.empty()) EXPECT_FALSE(Contains(page, "\n" + label) || StartsWith(Trim(page), label)) << label << "\n" << page;
      else EXPECT_TRUE(HasLine(page, label, figure)) << label << " " << figure << "\n" << page;
    }
  }
}

// --statements prints the tables named, in the file's order; a name the file has no table for
// prints a page saying so; an unknown or empty name is refused and no PDF is written.
void StatementsChooseTheTablesPrinted(std::map<int, std::string>& files) {
  struct Case {
    int rec;
    std::string names;
    std::vector<std::string> titles;
  } cases[] = {
      {1, "bs", {"貸借対照表"}},
      {1, "pl,bs", {"貸借対照表", "損益計算書"}},
      {1, "info,equity,notes", {"ファイル情報", "株主資本等変動計算書", "個別注記表"}},
      {2, "appropriation,cost", {"製造原価報告書", "利益処分計算書"}},
      {2, "equity", {"印刷する表がありません"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names);
    test::WriteBytes(dir / "f.xml", files[c.rec]);
    Outcome r = InspectPdf({"--pdf", dir / "f.pdf", "--statements", c.names, dir / "f.xml"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> titles;
    for (const auto& page : PageTexts(dir / "f.pdf")) {
      std::string title = ReplaceAll(TitleOf(page), "（続き）", "");
      if (titles.empty() || titles.back() != title) titles.push_back(title);
    }
    EXPECT_EQ(titles, c.titles);
  }
  for (const std::string& names : {"bs,balance", "", "bs,,pl"}) {
    SCOPED_TRACE(names);
    fs::remove(dir / "g.pdf");
    Outcome r = InspectPdf({"--pdf", dir / "g.pdf", "--statements", names, dir / "f.xml"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(StartsWith(r.err, "rendo-inspect: ")) << r.err;
    EXPECT_NE(r.err.find("(names: info, bs, pl, cost, equity, notes, appropriation)"), std::string::npos) << r.err;
    if (names == "bs,balance") EXPECT_NE(r.err.find("unknown statement \"balance\""), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "g.pdf"));
  }
}

// --pdf-combined: the files one after the other behind a contents page that lists each with its
// company, the checks' verdict and the page it starts on, and that page is where it starts; a file
// that is not well-formed is listed without pages.
void CombinedPdfListsEachFileWithTheRightPage(std::map<int, std::string>& files) {
  TempDir dir;
  test::WriteBytes(dir / "a.xml", files[1]);
  test::WriteBytes(dir / "b.xml", files[2]);
  std::string faulty = FromCp932(files[1]);
  size_t at = faulty.find("Amount=\"", faulty.find("<BalanceSheet")) + 8;
  faulty.insert(at, "1");
  test::WriteBytes(dir / "c.xml", ToCp932(faulty));
  test::WriteBytes(dir / "d.xml", ToCp932(ReplaceAll(FromCp932(files[2]), "</DATA>", "")));
  Outcome r = InspectPdf({"--pdf-combined", dir / "all.pdf", "--statements", "bs,pl", dir / "a.xml", dir / "b.xml",
                          dir / "c.xml", dir / "d.xml"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(dir / "c.xml: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(dir / "d.xml: "), std::string::npos) << r.err;
  std::vector<std::string> pages = PageTexts(dir / "all.pdf");
  ASSERT_GE(pages.size(), 7u);
  EXPECT_EQ(TitleOf(pages[0]), "印刷の目次");
  struct Listed {
    std::string file, company, verdict;
  } listed[] = {{"a.xml", wizard::MakePreview(files[1]).Company, "問題なし"},
                {"b.xml", wizard::MakePreview(files[2]).Company, "問題なし"},
                {"c.xml", wizard::MakePreview(files[1]).Company, "問題 1 件"},
                {"d.xml", "", "印刷できません"}};
  // Each entry: "n company period verdict page" on one line, the file's name on the next.
  std::istringstream in(pages[0]);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!Trim(line).empty()) lines.push_back(Trim(line));
  std::vector<int> starts;
  for (size_t n = 0; n < std::size(listed); ++n) {
    SCOPED_TRACE(listed[n].file);
    auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return StartsWith(l, std::to_string(n + 1) + " "); });
    ASSERT_NE(line, lines.end()) << pages[0];
    EXPECT_NE(line->find(listed[n].company), std::string::npos) << *line;
    EXPECT_NE(line->find(listed[n].verdict), std::string::npos) << *line;
    ASSERT_NE(line + 1, lines.end());
    EXPECT_TRUE(StartsWith(*(line + 1), listed[n].file)) << *(line + 1);
    std::smatch m;
    if (listed[n].verdict == "印刷できません") {
      EXPECT_FALSE(std::regex_search(*line, m, std::regex("[0-9]$"))) << "no page: " << *line;
      continue;
    }
    ASSERT_TRUE(std::regex_search(*line, m, std::regex("([0-9]+)$"))) << *line;
    starts.push_back(std::stoi(m[1]));
    const std::string& first = pages[static_cast<size_t>(starts.back() - 1)];
    EXPECT_EQ(TitleOf(first), "貸借対照表") << first;
    EXPECT_NE(first.find(listed[n].file), std::string::npos) << "its name at the foot: " << first;
    EXPECT_NE(first.find(std::to_string(starts.back()) + " / " + std::to_string(pages.size())), std::string::npos) << first;
    // The page before it belongs to the file before it (or is the contents page).
    if (starts.size() > 1) EXPECT_EQ(pages[static_cast<size_t>(starts.back() - 2)].find(listed[n].file), std::string::npos);
  }
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0], 2);
  EXPECT_LT(starts[0], starts[1]);
  EXPECT_LT(starts[1], starts[2]);
  // The last file's pages run to the end.
  EXPECT_NE(pages.back().find("c.xml"), std::string::npos) << pages.back();

  // More files than a contents page holds: the contents go on to a second page, and the page numbers
  // it gives still find each file's first page.
  std::vector<wizard::PrintedFile> many;
  for (int n = 1; n <= 30; ++n) many.push_back({"c" + std::to_string(n) + ".xml", wizard::MakePreview(files[1]), ""});
  test::WriteBytes(dir / "many.pdf", wizard::CombinedStatementsPdf(many, {"BalanceSheet"}));
  auto page = [&](int p) {
    return Shell("pdftotext -layout -f " + std::to_string(p) + " -l " + std::to_string(p) + " " + test::ShellQuoted(dir / "many.pdf") + " -");
  };
  std::string second = page(2);
  EXPECT_EQ(TitleOf(second), "印刷の目次（続き）");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(second, m, std::regex("\\n *30 [^\\n]* ([0-9]+)\\n *c30\\.xml"))) << second;
  int last = std::stoi(m[1]);
  EXPECT_NE(page(last).find("c30.xml"), std::string::npos);
  EXPECT_EQ(TitleOf(page(last)), "貸借対照表");
  EXPECT_EQ(page(last - 1).find("c30.xml"), std::string::npos);
  EXPECT_EQ(TitleOf(page(3)), "貸借対照表") << "the first file after the two contents pages";
  EXPECT_NE(page(3).find("c1.xml"), std::string::npos);
}

}  // namespace
}  // namespace rendo
