// The preview window on the demo's files: the tab 「前回との差異」 and the buttons 「印刷」 and 「PDF保存」,
// driven through the real dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>

#include "platform/cp932.h"
#include "platform/text.h"
#include "tests/standin_session.h"
#include "tests/test_support.h"
#include "tests/widget_support.h"
#include "wizard/widgets/preview_window.h"
#include "print/statement_print.h"

namespace rendo {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Runs answer on the modal dialog of type T once it is open, while press opens it.
template <typename T>
bool AnswerDialog(const std::function<void()>& press, const std::function<void(T&)>& answer) {
  bool answered = false;
  QTimer timer;
  timer.setInterval(20);
  int tries = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer.stop();
      answered = true;
      answer(*dialog);
    } else if (++tries > 250) {
      timer.stop();
      if (auto* other = QApplication::activeModalWidget()) other->close();
    }
  });
  timer.start();
  press();
  return answered;
}

// Presses the dialog's button of that role, as the user would.
void Press(QDialog& dialog, QDialogButtonBox::ButtonRole role) {
  auto* box = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  for (QAbstractButton* b : box->buttons())
    if (box->buttonRole(b) == role) return b->click();
  FAIL() << "no button of the role " << role;
}

int PdfPages(const std::string& pdf) {
  std::string info = test::RunShell("pdfinfo " + test::ShellQuoted(pdf)).out;
  size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

// The file with the cash of the balance sheet set to the amount.
std::string WithCash(const std::string& bytes, const std::string& amount) {
  static const std::regex cash("<Item Label=\"現金\">[0-9]*</Item>");
  return ToCp932(std::regex_replace(FromCp932(bytes), cash, "<Item Label=\"現金\">" + amount + "</Item>"));
}

class PreviewPrint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { files_ = test::ExportDemoLinkageFiles(installation_, RENDO_EXPORT_BINARY); }
  static void TearDownTestSuite() { installation_.Remove(); }
  void SetUp() override {
    test::Application();
    boxes_ = std::make_shared<ScriptedMessageService>();
    SetMessageService(boxes_);
  }
  void TearDown() override { SetMessageService(nullptr); }

  // The window of the new bytes compared, as the preview does, with what the path holds.
  static std::unique_ptr<wizard::TPreviewWindow> Window(const std::string& bytes, const std::string& previous) {
    wizard::PreviewModel model = wizard::MakePreview(bytes);
    model.Previous = CompareWithPreviousFile(previous, bytes);
    auto window = std::make_unique<wizard::TPreviewWindow>(std::move(model), nullptr);
    window->show();
    return window;
  }

  std::shared_ptr<ScriptedMessageService> boxes_;
  static test::SuiteInstallation installation_;
  static std::map<int, std::string> files_;
};
test::SuiteInstallation PreviewPrint::installation_;
std::map<int, std::string> PreviewPrint::files_;

TEST_F(PreviewPrint, ComparisonTabShowsWhatTheNewFileChanges) {
  TempDir dir;
  struct Case {
    const char* what;
    std::function<void()> previous;  // puts the last file at dir/f.xml, or not
    std::string summary;             // the tab's text below the path; empty: no tab
    std::vector<std::vector<std::string>> rows;  // expected rows of the table (cells), in order
  } cases[] = {
      {"no file at the output path", [&] { fs::remove(dir / "f.xml"); }, "", {}},
      {"the same file", [&] { test::WriteBytes(dir / "f.xml", files_[1]); }, "前回のファイルとの差異はありません。",
       {{"ファイル情報: 一致"}, {"貸借対照表: 一致"}}},
      {"the cash corrected since",
       [&] { test::WriteBytes(dir / "f.xml", WithCash(files_[1], "900000")); },
       "前回のファイルとの差異があります。完了すると、このファイルは次の内容に置き換わります。",
       {{"ファイル情報: 一致"},
        {"貸借対照表: 差異あり（変更 1 件）"},
        {"変更", "資産の部 > 流動資産 > 現金", "900,000", "912,900", "+12,900"},
        {"損益計算書: 一致"}}},
      {"another company's file", [&] { test::WriteBytes(dir / "f.xml", files_[2]); },
       "前回のファイルとの差異があります。完了すると、このファイルは次の内容に置き換わります。\n"
       "注意: 顧問先名が異なります（前回: 医療法人社団 緑風会 / 今回: 株式会社コルヴィクス商事）。",
       {{"ファイル情報: 差異あり（変更 1 件）"},
        {"変更", "基本情報 > 顧問先名", "医療法人社団 緑風会", "株式会社コルヴィクス商事", ""}}},
      {"a file that is not a linkage file", [&] { test::WriteBytes(dir / "f.xml", "PK\x03\x04 zip"); },
       "このファイルとは比べられません: the file is not well-formed XML", {}},
      {"a pipe, which is no file to read",
       [&] {
         fs::remove(dir / "f.xml");
         ASSERT_EQ(::mkfifo((dir / "f.xml").c_str(), 0600), 0);
       },
       "このファイルとは比べられません: not a file", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.previous();
    auto window = Window(files_[1], dir / "f.xml");
    QTabWidget* tabs = window->Tabs();
    bool tab = tabs->tabText(tabs->count() - 1) == QStringLiteral("前回との差異");
    EXPECT_EQ(tab, !c.summary.empty());
    if (!tab) continue;
    auto* summary = tabs->widget(tabs->count() - 1)->findChild<QLabel*>("previousSummary");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text().toStdString().rfind("前回のファイル: " + dir / "f.xml" + "\n" + c.summary, 0), 0u)
        << summary->text().toStdString();
    auto* table = tabs->widget(tabs->count() - 1)->findChild<QTableWidget*>("previousTable");
    ASSERT_EQ(table != nullptr, !c.rows.empty());
    if (!table) continue;
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
      std::vector<std::string> cells;
      int columns = table->columnSpan(r, 0) == 5 ? 1 : 5;
      for (int k = 0; k < columns; ++k) cells.push_back(table->item(r, k)->text().toStdString());
      rows.push_back(cells);
    }
    auto at = rows.begin();
    for (const auto& expected : c.rows) {
      auto found = std::find(at, rows.end(), expected);
      ASSERT_NE(found, rows.end()) << ::testing::PrintToString(expected) << "\n" << ::testing::PrintToString(rows);
      at = found + 1;
      if (expected.size() == 5) {
        QTableWidgetItem* amount = table->item(static_cast<int>(found - rows.begin()), 3);
        EXPECT_EQ(bool(amount->textAlignment() & Qt::AlignRight), expected[4] != "") << expected[3];
      }
    }
  }
}

// 「PDF保存」 proposes the name given, writes the pages there and says so.
TEST_F(PreviewPrint, SavePdfWritesThePagesToTheChosenFile) {
  TempDir dir;
  auto window = Window(files_[2], dir / "none.xml");
  window->SetPdfPath(dir / "緑風会.pdf");
  auto* button = window->findChild<QPushButton*>("savePdf");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text().toStdString(), "PDF保存");
  std::string proposed;
  ASSERT_TRUE(AnswerDialog<QFileDialog>([&] { button->click(); }, [&](QFileDialog& d) {
    proposed = d.selectedFiles().value(0).toStdString();
    Press(d, QDialogButtonBox::AcceptRole);
  }));
  EXPECT_EQ(proposed, dir / "緑風会.pdf");
  ASSERT_TRUE(fs::exists(dir / "緑風会.pdf"));
  EXPECT_GT(PdfPages(dir / "緑風会.pdf"), 0);
  EXPECT_EQ(PdfPages(dir / "緑風会.pdf"), PdfPages(([&] {
              test::WriteBytes(dir / "direct.pdf", wizard::StatementsPdf(window->Model()));
              return dir / "direct.pdf";
            })()));
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].type, MsgType::Information);
  EXPECT_EQ(boxes_->Boxes()[0].text, "PDFファイルを保存しました。\r" + dir / "緑風会.pdf");

  // Cancelled: nothing written, nothing said.
  boxes_->Clear();
  window->SetPdfPath(dir / "cancelled.pdf");
  ASSERT_TRUE(AnswerDialog<QFileDialog>([&] { button->click(); }, [](QFileDialog& d) { Press(d, QDialogButtonBox::RejectRole); }));
  EXPECT_FALSE(fs::exists(dir / "cancelled.pdf"));
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// A folder that is missing or is not a folder: the path once and the reason in Japanese, nothing written,
// and the preview stays open for another try.
TEST_F(PreviewPrint, SavePdfIntoAFolderThatCannotTakeItSaysWhyInJapanese) {
  TempDir dir;
  auto window = Window(files_[2], dir / "none.xml");
  test::WriteBytes(dir / "メモ.txt", "x");
  struct Case {
    std::string path, reason;
  } cases[] = {
      {dir / "ない①フォルダ/緑風会.pdf", "指定されたフォルダまたはファイルが見つかりません。"},
      {dir / "メモ.txt/緑風会.pdf", "パスの途中にフォルダではないものがあります。"},
  };
  auto* button = window->findChild<QPushButton*>("savePdf");
  ASSERT_NE(button, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    boxes_->Clear();
    window->SetPdfPath(c.path);
    ASSERT_TRUE(AnswerDialog<QFileDialog>([&] { button->click(); }, [&](QFileDialog& d) {
      // Typed into the file name field, as a user gives a folder the dialog cannot show.
      auto* name = d.findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromStdString(c.path));
      // Should the dialog itself object, its question is closed rather than left waiting.
      QTimer::singleShot(3000, [&d] {
        if (auto* other = QApplication::activeModalWidget(); other && other != &d) other->close();
      });
      Press(d, QDialogButtonBox::AcceptRole);
      if (d.isVisible()) d.reject();
    }));
    ASSERT_EQ(boxes_->Boxes().size(), 1u);
    EXPECT_EQ(boxes_->Boxes()[0].type, MsgType::Error);
    EXPECT_EQ(boxes_->Boxes()[0].text, "PDFファイルを保存できませんでした。\r" + c.path + "\r" + c.reason);
    EXPECT_FALSE(fs::exists(c.path));
    EXPECT_TRUE(window->isVisible());
  }
  EXPECT_EQ(test::ReadBytes(dir / "メモ.txt"), "x");
}

// The preview's tables do not keep Tab: it goes on to the next control, Shift+Tab back; the arrows move
// within the table.
TEST_F(PreviewPrint, TabLeavesThePreviewsTables) {
  TempDir dir;
  auto window = Window(files_[1], dir / "none.xml");
  QApplication::processEvents();
  window->Tabs()->setCurrentIndex(1);
  QTableWidget* sheet = window->TableOf(1);
  ASSERT_NE(sheet, nullptr);
  sheet->setFocus(Qt::OtherFocusReason);
  sheet->setCurrentCell(0, 0);
  test::PressKey(sheet, Qt::Key_Down);
  EXPECT_EQ(sheet->currentRow(), 1) << "the arrows move within the table";
  test::PressKey(sheet, Qt::Key_Tab);
  EXPECT_NE(window->focusWidget(), sheet) << "Tab left the table";
  EXPECT_EQ(sheet->currentRow(), 1);
  test::PressKey(window->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(window->focusWidget(), sheet) << "Shift+Tab came back to it";
}

// 「印刷」 opens the system's print dialog on an A4 portrait printer and prints the same pages.
TEST_F(PreviewPrint, PrintGoesThroughThePrintDialog) {
  TempDir dir;
  auto window = Window(files_[1], dir / "none.xml");
  auto* button = window->findChild<QPushButton*>("print");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text().toStdString(), "印刷");
  QPageLayout layout = window->Printer().pageLayout();
  EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
  EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
  // A printer that prints into a file stands in for paper.
  window->Printer().setOutputFormat(QPrinter::PdfFormat);
  window->Printer().setOutputFileName(QString::fromStdString(dir / "printed.pdf"));
  std::string title;
  ASSERT_TRUE(AnswerDialog<QPrintDialog>([&] { button->click(); }, [&](QPrintDialog& d) {
    title = d.windowTitle().toStdString();
    d.accept();
  }));
  EXPECT_EQ(title, "印刷");
  ASSERT_TRUE(fs::exists(dir / "printed.pdf"));
  test::WriteBytes(dir / "direct.pdf", wizard::StatementsPdf(window->Model()));
  EXPECT_EQ(PdfPages(dir / "printed.pdf"), PdfPages(dir / "direct.pdf"));
  EXPECT_GE(PdfPages(dir / "printed.pdf"), 6);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

}  // namespace
}  // namespace rendo
