/*
 * Builds the statement preview dialog from a PreviewModel. The dialog has a heading, the check
 * result and, when there are faults, a fault list whose current row drives GoToFault to a tab and
 * row. Each model table becomes one tab, a grid or an "empty" label, in model order, and a
 * comparison tab is added last when Previous is set. A retained A4 printer and the print and PDF
 * buttons pass the same model to PrintStatements or StatementsPdf. OpenPreview frames the build
 * with the progress callback, proposes a PDF path derived from the output path and opens the
 * window window-modal, deleted on close.
 */
#include "wizard/widgets/preview_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/error_text.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/widgets/qt_translations.h"
#include "print/statement_print.h"

namespace rendo::wizard {

namespace {

// QString::fromStdString reads the bytes as UTF-8, which the Japanese texts here rely on.
QString Q(const std::string& s) { return QString::fromStdString(s); }

const QColor kFaultBackground(255, 214, 214);
const QColor kFaultText(176, 0, 0);
const QColor kCleanText(0, 110, 40);
// The rows of the comparison by kind of change: changed, added, removed.
const QColor kChangedBackground(255, 246, 213);
const QColor kAddedBackground(227, 246, 227);
const QColor kRemovedBackground(251, 227, 227);

// A custom item role carries a row's depth; each level indents the label by kIndentStep pixels, so
// depth 2 gives 36 px.
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndentStep = 18;

// Indents the label column by the row's depth; the cell's background still fills the whole cell.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The item panel (selection and background) is first drawn over the whole cell, then the text is
  // painted in a rect shifted right by the indent. This keeps the indent gap coloured like the
  // rest of the cell.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QWidget* view = o.widget;
    (view ? view->style() : QApplication::style())->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, painter, view);
    QStyleOptionViewItem shifted = option;
    shifted.rect.adjust(Indent(index), 0, 0, 0);
    QStyledItemDelegate::paint(painter, shifted, index);
  }
  // The size hint is widened by the indent so resizeColumnsToContents leaves room for indented
  // labels.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(Indent(index), 0);
  }

 private:
  static int Indent(const QModelIndex& index) { return index.data(kDepthRole).toInt() * kIndentStep; }
};

}  // namespace

TPreviewWindow::TPreviewWindow(PreviewModel model, QWidget* owner) : QDialog(owner), model_(std::move(model)) {
  setWindowTitle(QStringLiteral("中間ファイルのプレビュー"));
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(Q(model_.Company + "　" + model_.Period), this);
  heading->setObjectName("heading");
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);

  auto* result = new QLabel(this);
  result->setObjectName("checkResult");
  result->setWordWrap(true);
  layout->addWidget(result);
  // With no faults, faults_ stays nullptr and no list is added.
  if (model_.Faults.empty()) {
    result->setText(QStringLiteral("検査の結果: 問題はありません。"));
    result->setStyleSheet(QStringLiteral("color: %1").arg(kCleanText.name()));
  } else {
    result->setText(QStringLiteral("検査で %1 件の問題が見つかりました。問題をクリックすると該当する行を表示します。")
                        .arg(model_.Faults.size()));
    result->setStyleSheet(QStringLiteral("color: %1; font-weight: bold").arg(kFaultText.name()));
    faults_ = new QListWidget(this);
    faults_->setObjectName("faultList");
    for (const auto& f : model_.Faults) {
      auto* item = new QListWidgetItem(Q(f.Text), faults_);
      item->setForeground(kFaultText);
      item->setToolTip(Q(f.Text));
    }
    // The list shows at most five rows, with frame and padding: 8 faults give 5 visible rows and a
    // scrollbar for the rest.
    int rows = std::min<int>(static_cast<int>(model_.Faults.size()), 5);
    faults_->setFixedHeight(faults_->sizeHintForRow(0) * rows + 2 * faults_->frameWidth() + 4);
    // List rows are added in Faults order, so the row index passed to GoToFault is the fault's
    // index.
    connect(faults_, &QListWidget::currentRowChanged, this, &TPreviewWindow::GoToFault);
    layout->addWidget(faults_);
  }

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("tabs");
  for (const auto& table : model_.Tables) {
    // Tab i holds table i, which GoToFault relies on when it uses f.Table as a tab index.
    QWidget* page = table.Rows.empty() ? MakeEmptyPage(table) : MakeTable(table);
    int tab = tabs_->addTab(page, Q(table.Fault ? "※" + table.Title : table.Title));
    if (table.Fault) tabs_->tabBar()->setTabTextColor(tab, kFaultText);
  }
  // The comparison tab goes after all tables, so it never shifts the table indices.
  if (model_.Previous) tabs_->addTab(MakePreviousPage(*model_.Previous), QStringLiteral("前回との差異"));
  layout->addWidget(tabs_, 1);

  // The printer lives as long as the window, so settings chosen in the print dialog carry over to
  // later prints.
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer_->setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
  printer_->setDocName(Q(model_.Company + "　中間ファイル"));

  auto* buttons = new QHBoxLayout();
  auto* print = new QPushButton(QStringLiteral("印刷"), this);
  print->setObjectName("print");
  auto* savePdf = new QPushButton(QStringLiteral("PDF保存"), this);
  savePdf->setObjectName("savePdf");
  buttons->addWidget(print);
  buttons->addWidget(savePdf);
  connect(print, &QPushButton::clicked, this, &TPreviewWindow::PrintClicked);
  connect(savePdf, &QPushButton::clicked, this, &TPreviewWindow::SavePdfClicked);
  buttons->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("閉じる"), this);
  close->setObjectName("close");
  close->setDefault(true);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  resize(900, 660);
}

QTableWidget* TPreviewWindow::MakeTable(const PreviewTable& table) {
  // Amounts in a column of their own beside the labels, texts (notes, names, dates) in the last one.
  bool amounts = false, texts = false;
  // amounts is true if any row is a number; texts is true if any non-number row has a value.
  for (const auto& r : table.Rows) {
    amounts = amounts || r.Number;
    texts = texts || (!r.Number && !r.Value.empty());
  }
  QStringList headers = {QStringLiteral("項目")};
  // A table with no texts still gets 金額. With amounts only, textColumn is 1, the same as
  // amountColumn; with texts only, column 1 is 内容; with both, texts go to column 2.
  if (amounts || !texts) headers << QStringLiteral("金額");
  if (texts) headers << QStringLiteral("内容");
  const int amountColumn = 1, textColumn = static_cast<int>(headers.size()) - 1;

  auto* grid = new QTableWidget(static_cast<int>(table.Rows.size()), static_cast<int>(headers.size()), tabs_);
  grid->setTabKeyNavigation(false);  // Tab leaves the table; the arrows move within it
  grid->setObjectName(Q(table.Element));
  grid->setHorizontalHeaderLabels(headers);
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setAlternatingRowColors(true);
  grid->setWordWrap(true);
  grid->setItemDelegateForColumn(0, new IndentDelegate(grid));
  for (size_t i = 0; i < table.Rows.size(); ++i) {
    const PreviewRow& r = table.Rows[i];
    int row = static_cast<int>(i);
    for (int column = 0; column < grid->columnCount(); ++column) {
      auto* cell = new QTableWidgetItem();
      if (column == 0) {
        cell->setText(Q(r.Label));
        cell->setData(kDepthRole, r.Depth);
        cell->setToolTip(Q(r.Element));
      } else if (column == (r.Number ? amountColumn : textColumn)) {
        cell->setText(Q(r.Value));
      }
      // Only a number row's amount cell is right-aligned; when the two columns coincide, text rows
      // stay left-aligned.
      cell->setTextAlignment(column == amountColumn && r.Number ? Qt::AlignRight | Qt::AlignVCenter
                                                               : Qt::AlignLeft | Qt::AlignVCenter);
      if (r.Heading) {
        QFont font = grid->font();
        font.setBold(true);
        cell->setFont(font);
      }
      // A fault's tooltip replaces the element tooltip on the label cell.
      if (!r.FaultText.empty()) {
        cell->setBackground(kFaultBackground);
        cell->setForeground(kFaultText);
        cell->setToolTip(Q(r.FaultText));
      }
      grid->setItem(row, column, cell);
    }
  }
  grid->resizeColumnsToContents();
  // The label column gets 12 px of padding, capped at 320 when a text column needs room and at 400
  // otherwise.
  grid->setColumnWidth(0, std::min(grid->columnWidth(0) + 12, texts ? 320 : 400));
  if (amounts) grid->setColumnWidth(amountColumn, std::max(grid->columnWidth(amountColumn), 150));
  // A column of texts takes the room left over and wraps; amounts stay beside their labels.
  if (texts) grid->setColumnWidth(textColumn, 200);
  grid->horizontalHeader()->setStretchLastSection(texts);
  // Wrapped row heights depend on column widths, so rows are re-fitted after every column resize.
  // The connection is queued so this runs after the header finishes resizing.
  connect(grid->horizontalHeader(), &QHeaderView::sectionResized, grid, [grid] { grid->resizeRowsToContents(); },
          Qt::QueuedConnection);
  grid->resizeRowsToContents();
  return grid;
}

QWidget* TPreviewWindow::MakeEmptyPage(const PreviewTable& table) {
  auto* label = new QLabel(QStringLiteral("この表に連動する項目はありません。"), tabs_);
  label->setObjectName(Q(table.Element));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setMargin(12);
  return label;
}

TPreviewWindow::~TPreviewWindow() = default;

QWidget* TPreviewWindow::MakePreviousPage(const PreviousFileComparison& previous) {
  auto* page = new QWidget(tabs_);
  page->setObjectName("previous");
  auto* layout = new QVBoxLayout(page);
  auto* summary = new QLabel(page);
  summary->setObjectName("previousSummary");
  summary->setWordWrap(true);
  summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(summary);
  std::string text = "前回のファイル: " + previous.Path + "\n";
  QColor colour = kFaultText;
  // A comparison error shows only the summary and returns without a table.
  if (!previous.Error.empty()) {
    text += "このファイルとは比べられません: " + previous.Error;
  } else if (previous.Diff.Equal()) {
    text += "前回のファイルとの差異はありません。";
    colour = kCleanText;
  } else {
    text += "前回のファイルとの差異があります。完了すると、このファイルは次の内容に置き換わります。";
    // A change of company adds a caution line beneath the summary.
    if (!previous.Diff.SameCompany()) text += "\n" + CompanyCaution(previous.Diff);
  }
  summary->setText(Q(text));
  summary->setStyleSheet(QStringLiteral("color: %1").arg(colour.name()));
  if (!previous.Error.empty()) {
    layout->addStretch(1);
    return page;
  }

  // One line a statement with its verdict, its changes below it.
  auto* grid = new QTableWidget(0, 5, page);
  grid->setTabKeyNavigation(false);
  grid->setObjectName("previousTable");
  grid->setHorizontalHeaderLabels({QStringLiteral("区分"), QStringLiteral("項目"), QStringLiteral("前回"),
                                   QStringLiteral("今回"), QStringLiteral("差額")});
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setWordWrap(true);
  // Appends a row of five items, filling missing cells with empty text so every cell can take a
  // background, and returns the new row's index.
  auto add = [grid](const std::vector<std::string>& cells) {
    int row = grid->rowCount();
    grid->insertRow(row);
    for (int column = 0; column < 5; ++column) {
      auto* cell = new QTableWidgetItem(column < static_cast<int>(cells.size()) ? Q(cells[static_cast<size_t>(column)]) : "");
      cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      grid->setItem(row, column, cell);
    }
    return row;
  };
  QFont bold = grid->font();
  bold.setBold(true);
  for (const auto& s : previous.Diff.Statements) {
    // A statement line spans all five columns; it is green only when it has no changes and its
    // status is Equal.
    int row = add({s.Title + ": " + s.Verdict()});
    grid->setSpan(row, 0, 1, 5);
    grid->item(row, 0)->setFont(bold);
    grid->item(row, 0)->setForeground(s.Changes.empty() && s.Status == LinkageStatementStatus::Equal ? kCleanText
                                                                                                      : QColor(Qt::black));
    for (const auto& change : s.Changes) {
      LinkageChangeCells c = ChangeCells(change, false);
      row = add({c.Kind, c.Item, c.Old, c.New, c.Difference});
      // Each change row is coloured by its kind, and any kind other than Added or Removed counts
      // as changed.
      QColor background = change.Kind == LinkageChangeKind::Added     ? kAddedBackground
                          : change.Kind == LinkageChangeKind::Removed ? kRemovedBackground
                                                                      : kChangedBackground;
      for (int column = 0; column < 5; ++column) {
        grid->item(row, column)->setBackground(background);
        // Old and new values are right-aligned only for numeric changes; the difference column (4)
        // is always right-aligned.
        if (column >= 2 && (c.Number || column == 4)) grid->item(row, column)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      }
    }
  }
  grid->resizeColumnsToContents();
  grid->setColumnWidth(1, std::min(grid->columnWidth(1) + 12, 320));
  // The before and after columns are padded by 12 and clamped to 110–240 px, so content 300 px
  // wide gives 240.
  for (int column : {2, 3}) grid->setColumnWidth(column, std::clamp(grid->columnWidth(column) + 12, 110, 240));
  grid->setColumnWidth(4, std::max(grid->columnWidth(4) + 12, 110));
  // The item's path takes the room left over.
  grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  grid->resizeRowsToContents();
  layout->addWidget(grid, 1);
  return page;
}

void TPreviewWindow::PrintClicked() {
  QPrintDialog dialog(printer_.get(), this);
  dialog.setWindowTitle(QStringLiteral("印刷"));
  // If the print dialog is cancelled, nothing is printed.
  if (dialog.exec() != QDialog::Accepted) return;
  try {
    // A printing error is shown in a box and the window stays open.
    PrintStatements(model_, *printer_);
  } catch (const std::exception& e) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, std::string("印刷できませんでした。\r") + e.what());
  }
}

void TPreviewWindow::SavePdfClicked() {
  QFileDialog dialog(this, QStringLiteral("PDF保存"), QString(),
                     QStringLiteral("PDFファイル (*.pdf);;すべてのファイル (*)"));
  dialog.setObjectName("pdfDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("pdf");
  ShowFilesInJapanese(dialog);
  // The proposed path is preselected only after SetPdfPath has set one.
  if (!pdfPath_.empty()) dialog.selectFile(Q(pdfPath_));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  std::string path = dialog.selectedFiles().first().toStdString();
  try {
    // The success message appears only after the write returns. A system_error is described
    // through its code, and any other exception through what().
    WriteFileAtomically(path, StatementsPdf(model_));
  } catch (const std::system_error& e) {
    // The file's error as the Finish tells it: the path once and the reason in Japanese.
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, "PDFファイルを保存できませんでした。\r" + path + "\r" + FileErrorText(e.code()));
    return;
  } catch (const std::exception& e) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, "PDFファイルを保存できませんでした。\r" + path + "\r" + e.what());
    return;
  }
  ShowMessageBox(MsgType::Information, MsgButtons::Ok, "PDFファイルを保存しました。\r" + path);
}

// qobject_cast gives nullptr for an empty-table label and for the comparison page.
QTableWidget* TPreviewWindow::TableOf(int tab) const { return qobject_cast<QTableWidget*>(tabs_->widget(tab)); }

void TPreviewWindow::GoToFault(int fault) {
  // currentRowChanged sends −1 when there is no current row, and this check ignores it.
  if (fault < 0 || fault >= static_cast<int>(model_.Faults.size())) return;
  const PreviewFault& f = model_.Faults[static_cast<size_t>(fault)];
  // A fault with Table < 0 opens no tab; one with Row < 0 opens its tab without moving to a row.
  if (f.Table < 0) return;
  tabs_->setCurrentIndex(f.Table);
  QTableWidget* grid = TableOf(f.Table);
  if (f.Row < 0 || !grid) return;
  // The row's own highlight stays visible: it is made current without being selected.
  grid->clearSelection();
  grid->setCurrentCell(f.Row, 0, QItemSelectionModel::NoUpdate);
  grid->scrollToItem(grid->item(f.Row, 0), QAbstractItemView::PositionAtCenter);
}

TPreviewWindow* OpenPreview(QWidget* owner, THojinZeiDataExport& frame, const std::function<void(bool)>& progress) {
  // progress(true) and progress(false) surround the build whether it succeeds or not.
  if (progress) progress(true);
  std::optional<PreviewModel> model = BuildPreview(frame);
  if (progress) progress(false);
  if (!model) return nullptr;
  auto* window = new TPreviewWindow(std::move(*model), owner);
  if (!frame.OutputPath.empty()) {
    std::string pdf = frame.OutputPath;
    // Only a final extension is removed: "/out/a.xml" becomes "/out/a.pdf", while for
    // "/out.d/file" the last match is '/', so ".pdf" is simply appended.
    size_t dot = pdf.find_last_of("./");
    if (dot != std::string::npos && pdf[dot] == '.') pdf.erase(dot);
    window->SetPdfPath(pdf + ".pdf");
  }
  // open() shows the dialog window-modal and returns at once; WA_DeleteOnClose deletes it when
  // closed, so the returned pointer is valid only until then.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->open();
  return window;
}

}  // namespace rendo::wizard
