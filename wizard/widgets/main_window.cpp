/*
 * Provides the wizard's main window: a stack of pages built once in the constructor, with Back,
 * Next and Cancel under them. All state is kept by logic_ and wizard_. Each button handler calls
 * into wizard_ or logic_ and then Refresh, which copies the model's current page, texts, checks,
 * grids and summary onto the widgets. Widget signals write single values straight back into
 * wizard_. logic_ is given callbacks for the logon dialog and the progress box. Closing goes
 * through CloseByProgram or closeEvent, so that logic_ can tell a close the user asked for from
 * one the program made.
 */
#include "wizard/widgets/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/system_def.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/widgets/qt_translations.h"
#include "selection/widgets/logon_box.h"
#include "wizard/widgets/equity_choice_box.h"
#include "wizard/widgets/period_selector_widget.h"
#include "wizard/widgets/preview_window.h"
#include "wizard/widgets/progress_box.h"

namespace rendo::wizard {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QLabel* Label(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  // Wrapping lets the page texts fit the fixed page width.
  l->setWordWrap(true);
  return l;
}

// The keys of an assignment grid: Enter and F2 open the assignment dialog for the current row, as a
// double-click does; Delete (released, without Shift, Ctrl or Alt) clears the row's assignment.
class GridKeyFilter : public QObject {
 public:
  GridKeyFilter(QObject* parent, std::function<void()> onAssign, std::function<void()> onDelete)
      : QObject(parent), onAssign_(std::move(onAssign)), onDelete_(std::move(onDelete)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* grid = qobject_cast<QTableWidget*>(o);
    // Enter and F2 act only when the grid has a current row, and the press is then consumed so the
    // window's Enter handling does not also press Next.
    if (e->type() == QEvent::KeyPress && grid && grid->currentRow() >= 0) {
      auto* k = static_cast<QKeyEvent*>(e);
      // Only Shift, Ctrl and Alt are masked, so keypad Enter, which carries the keypad modifier,
      // still counts as plain.
      bool plain = (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
      if (plain && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_F2)) {
        onAssign_();
        return true;
      }
    }
    // Delete acts on release whatever the current row; the delete callback checks the row itself.
    if (e->type() == QEvent::KeyRelease) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Delete && (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
        onDelete_();
        return true;
      }
    }
    // Every other event reaches the grid unchanged.
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void()> onAssign_, onDelete_;
};

QTableWidget* Grid(QWidget* parent) {
  // The single starting row is replaced by FillGrid, which sets the row count from the model.
  auto* g = new QTableWidget(1, 2, parent);
  g->verticalHeader()->hide();
  g->setColumnWidth(0, 200);
  g->setColumnWidth(1, 200);
  // Rows are the font height plus 8 px, for example 24 px with a 16 px font.
  g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 8);
  g->setWordWrap(false);
  g->horizontalHeader()->setStretchLastSection(true);
  // Cells are never edited in place; assignments change only through the dialog or Delete.
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab leaves the grid as in a native list view; the arrows move within it.
  g->setTabKeyNavigation(false);
  return g;
}

// Tab into a group of radio buttons lands on the checked one, as in a native dialog; the arrows still
// move between them.
class CheckedRadioTakesTab : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* radio = qobject_cast<QRadioButton*>(o);
    // The filter never consumes the event, so focus first lands on the unchecked button and is
    // then moved.
    if (e->type() != QEvent::FocusIn || !radio || radio->isChecked()) return QObject::eventFilter(o, e);
    auto reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return QObject::eventFilter(o, e);
    // Siblings are the radio buttons directly under the same parent, such as one group box on the
    // conditions page.
    for (auto* sibling : radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
      if (sibling->isChecked() && sibling->isEnabled() && sibling->isVisible()) {
        // The move waits for the event loop, after the focus change in progress is finished. The
        // checked sibling then takes focus with the same Tab reason and passes through this filter
        // untouched.
        QTimer::singleShot(0, sibling, [sibling, reason] { sibling->setFocus(reason); });
        break;
      }
    return QObject::eventFilter(o, e);
  }
};

void CheckedRadioTakesTabIn(QWidget* parent) {
  auto* filter = new CheckedRadioTakesTab(parent);
  // One filter per page, owned by the page, is installed on the radio buttons present at this
  // call.
  for (auto* radio : parent->findChildren<QRadioButton*>()) radio->installEventFilter(filter);
}

// The first control of the page that takes the keyboard, in the order of Tab.
QWidget* FirstField(QWidget* page) {
  // Walks the focus chain from the page and stops on wrapping back to the page or leaving it.
  for (QWidget* w = page->nextInFocusChain(); w && w != page && page->isAncestorOf(w); w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page)) {
      // A group of radio buttons is entered at its checked one.
      if (auto* radio = qobject_cast<QRadioButton*>(w); radio && !radio->isChecked())
        for (auto* sibling : radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
          if (sibling->isChecked() && sibling->isEnabled()) return sibling;
      return w;
    }
  return nullptr;
}

}  // namespace

TForm1::TForm1(const std::string& executablePath, ICallerWindow& callerWindow)
    : logic_(executablePath, callerWindow), wizard_(logic_) {
  // The window has a title, close and minimise, but no maximise button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("連動データの作成ウィザード"), this);
  QFont font = heading->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.3);
  heading->setFont(font);
  layout->addWidget(heading);
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  layout->addWidget(rule);

  stack_ = new QStackedWidget(this);
  stack_->setMinimumSize(600, 400);
  layout->addWidget(stack_, 1);
  pages_[WizardPage::Introduction] = MakePage1();
  pages_[WizardPage::Data] = MakePage2();
  pages_[WizardPage::Conditions] = MakePage3();
  pages_[WizardPage::OverviewForm] = MakeSimplePage(QStringLiteral("連動先の法人事業概況説明書の様式を選択してください。"));
  pages_[WizardPage::Equity] = MakePage9();
  pages_[WizardPage::File] = MakePage4();
  pages_[WizardPage::Confirmation] = MakePage5();
  for (auto& [which, page] : pages_) {
    // The object name comes from PageName, so each page can be found by name.
    page->setObjectName(PageName(which));
    stack_->addWidget(page);
    CheckedRadioTakesTabIn(page);
  }

  auto* rule2 = new QFrame(this);
  rule2->setFrameShape(QFrame::HLine);
  rule2->setFrameShadow(QFrame::Sunken);
  layout->addWidget(rule2);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  back_ = new QPushButton(QStringLiteral("< 戻る(&B)"), this);
  next_ = new QPushButton(QStringLiteral("次へ(&N) >"), this);
  cancel_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
  back_->setObjectName("back");
  next_->setObjectName("next");
  cancel_->setObjectName("cancel");
  // Enter presses the focused button, else Next (keyPressEvent); Escape asks the cancel question.
  for (QPushButton* b : {back_, next_, cancel_}) b->setAutoDefault(true);
  next_->setDefault(true);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addSpacing(12);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(next_, &QPushButton::clicked, this, &TForm1::NextClicked);
  connect(back_, &QPushButton::clicked, this, &TForm1::BackClicked);
  connect(cancel_, &QPushButton::clicked, this, &TForm1::CancelClicked);

  // When the animation file is missing or cannot be played, the progress box shows a busy bar
  // instead.
  progress_ = new TProgressBox(this, Q(JoinPath(Folders().appDir, "progress.avi")));
  logic_.ShowLogonDialog = [this] {
    // logonOpen_ stays true while the modal logon runs, so that moves and resizes recentre it
    // through CentreLogon.
    logonOpen_ = true;
    int result = selection::ShowLogon(this);
    logonOpen_ = false;
    return result;
  };
  // Every focus request from the model puts the keyboard on the data selection button, whatever
  // the target.
  wizard_.SetFocus = [this](FocusTarget) { dataButton_->setFocus(); };
  logic_.ShowProgress = [this](const std::string& caption, const std::string& text) { progress_->Start(Q(caption), Q(text)); };
  logic_.CloseProgress = [this] { progress_->Stop(); };
  // The first Refresh puts the current page, or the introduction, on the stack before the window
  // is shown.
  Refresh();
}

TForm1::~TForm1() {
  // closeEvent also calls CloseConnections, so after a close it runs a second time here.
  logic_.CloseConnections();
  logic_.SaveSettings();
  logic_.FormDestroy();
}

QWidget* TForm1::MakeSimplePage(const QString& text) {
  auto* page = new QWidget(stack_);
  auto* l = new QVBoxLayout(page);
  l->addWidget(Label(text, page));
  auto* oldForm = new QRadioButton(QStringLiteral("法人事業概況説明書　【旧様式】"), page);
  auto* newForm = new QRadioButton(QStringLiteral("法人事業概況説明書　【新様式】"), page);
  newForm->setChecked(true);
  l->addWidget(oldForm);
  l->addWidget(newForm);
  l->addStretch(1);
  l->addWidget(Label(QStringLiteral("様式の種類が正しく指定されているか確認し、[次へ]をクリックしてください。"), page));
  return page;
}

QWidget* TForm1::MakePage1() {
  auto* page = new QWidget(stack_);
  auto* l = new QVBoxLayout(page);
  memo1a_ = Label("", page);
  memo1b_ = Label("", page);
  l->addWidget(memo1a_);
  l->addSpacing(16);
  l->addWidget(memo1b_);
  l->addStretch(1);
  return page;
}

QWidget* TForm1::MakePage2() {
  auto* page = new QWidget(stack_);
  auto* l = new QVBoxLayout(page);
  label2a_ = Label("", page);
  l->addWidget(label2a_);
  dataButton_ = new QPushButton(QStringLiteral("データ選択を開く"), page);
  dataButton_->setObjectName("btnDataSentaku");
  dataButton_->setAutoDefault(true);
  auto* row = new QHBoxLayout();
  row->addWidget(dataButton_);
  row->addStretch(1);
  l->addLayout(row);
  dataInfo_ = new QTableWidget(0, 2, page);
  dataInfo_->setObjectName("listDataInfo");
  dataInfo_->setHorizontalHeaderLabels({QStringLiteral("項目"), QStringLiteral("内容")});
  dataInfo_->verticalHeader()->hide();
  dataInfo_->setColumnWidth(0, 140);
  dataInfo_->horizontalHeader()->setStretchLastSection(true);
  dataInfo_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dataInfo_->setSelectionMode(QAbstractItemView::NoSelection);
  dataInfo_->setTabKeyNavigation(false);
  l->addWidget(dataInfo_, 1);
  l->addWidget(Label(QStringLiteral("対象のデータが正しく指定されているか確認し、[次へ]をクリックしてください。"), page));
  connect(dataButton_, &QPushButton::clicked, this, [this] {
    try {
      // An error from the data selection is shown in a box. Refresh runs either way, so the page
      // shows whatever state the model now has.
      wizard_.DataSentakuClick();
    } catch (const std::exception& e) {
      ShowMessageBox(MsgType::Error, MsgButtons::Ok, e.what());
    }
    Refresh();
  });
  return page;
}

QWidget* TForm1::MakePage3() {
  auto* page = new QWidget(stack_);
  auto* l = new QVBoxLayout(page);
  label3a_ = Label("", page);
  l->addWidget(label3a_);
  groups3_ = new QVBoxLayout();
  l->addLayout(groups3_);
  auto* periodGroup = new QGroupBox(QString::fromUtf8(kPeriodGroup), page);
  auto* pl = new QVBoxLayout(periodGroup);
  kikan_ = new TxKikanPanelWidget(wizard_.Kikan, periodGroup);
  kikan_->setObjectName("xKikanPanel3a");
  // The model handles the click first, then the panel repaints to show the period it now holds.
  kikan_->MouseUp = [this] {
    wizard_.KikanMouseUp();
    kikan_->update();
  };
  pl->addWidget(kikan_);
  kikanComment_ = Label(QStringLiteral("期首月～６ヶ月目までを選ぶと上期、７ヶ月目以降を選ぶと通期として処理します。"), periodGroup);
  pl->addWidget(kikanComment_);

  // The lambda returns the group box and hands the two new buttons back through a and b.
  auto radioGroup = [page](const char* title, const QString& first, const QString& second, QRadioButton*& a,
                           QRadioButton*& b) {
    auto* group = new QGroupBox(QString::fromUtf8(title), page);
    auto* gl = new QHBoxLayout(group);
    a = new QRadioButton(first, group);
    b = new QRadioButton(second, group);
    gl->addWidget(a);
    gl->addWidget(b);
    gl->addStretch(1);
    return group;
  };
  taxGroup_ = radioGroup(kTaxGroup, QStringLiteral("税込み"), QStringLiteral("税抜き"), taxIncluded_, taxExcluded_);
  // The two buttons are exclusive, so the excluded button's state alone sets TaxExcludedChecked.
  connect(taxExcluded_, &QRadioButton::toggled, this, [this](bool on) { wizard_.TaxExcludedChecked = on; });
  QRadioButton* other = nullptr;
  // other reaches the model only through operating_ being toggled off.
  auto* incomeGroup = radioGroup(kIncomeGroup, QStringLiteral("営業所得用"), QStringLiteral("その他所得用"), operating_, other);
  connect(operating_, &QRadioButton::toggled, this, [this](bool on) { wizard_.OperatingIncomeChecked = on; });
  auto* targetGroup = new QGroupBox(QString::fromUtf8(kTargetGroup), page);
  auto* tl = new QHBoxLayout(targetGroup);
  utiwake_ = new QCheckBox(targetGroup);
  utiwake_->setObjectName("checkSinkokuUtiwake");
  tl->addWidget(utiwake_);
  connect(utiwake_, &QCheckBox::toggled, this, [this](bool on) { wizard_.UtiwakeChecked = on; });
  // Each title is paired with its box; ArrangePage3 places boxes by matching the model's titles
  // against these pairs.
  groups3Widgets_ = {{kPeriodGroup, periodGroup}, {kTaxGroup, taxGroup_}, {kIncomeGroup, incomeGroup}, {kTargetGroup, targetGroup}};
  for (auto& [title, group] : groups3Widgets_) groups3_->addWidget(group);
  l->addStretch(1);
  label3b_ = Label("", page);
  l->addWidget(label3b_);
  return page;
}

// page3's groups in the model's order, the others hidden. Left as they are when the order has not
// changed, so that a group that has the keyboard keeps it.
void TForm1::ArrangePage3() {
  if (arranged3_ == wizard_.Page3Groups) return;
  arranged3_ = wizard_.Page3Groups;
  for (auto& [title, group] : groups3Widgets_) {
    // removeWidget only detaches the box from the layout. All four are hidden, and only titles
    // listed in Page3Groups come back, in that list's order.
    groups3_->removeWidget(group);
    group->hide();
  }
  for (const auto& title : wizard_.Page3Groups)
    for (auto& [t, group] : groups3Widgets_)
      if (title == t) {
        groups3_->addWidget(group);
        group->show();
      }
}

QWidget* TForm1::MakePage9() {
  auto* page = new QWidget(stack_);
  auto* outer = new QVBoxLayout(page);
  sakusei_ = new QCheckBox(QStringLiteral("株主資本等変動計算書を作成する"), page);
  sakusei_->setObjectName("SakuseiCheck9");
  outer->addWidget(sakusei_);
  connect(sakusei_, &QCheckBox::clicked, this, &TForm1::SakuseiClicked);

  equityArea_ = new QWidget(page);
  auto* l = new QVBoxLayout(equityArea_);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(Label(QStringLiteral("株主資本等変動計算書で使用する勘定科目と変動事由の割り当てを設定します。"), equityArea_));
  auto* grids = new QHBoxLayout();
  grid9a_ = Grid(equityArea_);
  grid9b_ = Grid(equityArea_);
  grid9a_->setObjectName("KamokuList9a");
  grid9b_->setObjectName("KamokuList9b");
  // Structured bindings cannot be captured by lambdas before C++20, hence the copies g and a.
  for (auto [grid, title, accounts] : {std::tuple{grid9a_, "[勘定科目]", true}, std::tuple{grid9b_, "[変動事由]", false}}) {
    auto* column = new QVBoxLayout();
    column->addWidget(new QLabel(QString::fromUtf8(title), equityArea_));
    column->addWidget(grid, 1);
    grids->addLayout(column);
    QTableWidget* g = grid;
    bool a = accounts;
    connect(g, &QTableWidget::cellDoubleClicked, this, [this, g, a](int row, int) { GridDoubleClicked(g, a, row); });
    // The key filter is owned by its grid and goes with it.
    g->installEventFilter(new GridKeyFilter(
        g, [this, g, a] { GridDoubleClicked(g, a, g->currentRow()); },
        [this, g, a] {
          int row = g->currentRow();
          // The row must index an item of this grid's list; otherwise Delete does nothing.
          if (row < 0 || static_cast<size_t>(row) >= wizard_.Items(a).size()) return;
          wizard_.Unassign(a, static_cast<size_t>(row));
          FillGrid(g, a);
          // FillGrid rebuilds every cell, so the same row is made current again, on the assigned
          // name.
          g->setCurrentCell(row, 1);
        }));
  }
  l->addLayout(grids, 1);
  l->addWidget(Label(QStringLiteral("設定方法について:\n  割り当てる行をダブルクリックするか[Enter]キーを押すと、使用できる勘定科目・変動事由の一覧が表示されます。\n"
                                    "  割り当てを解除するには、行を選択して[Delete]キーを押してください。"),
                     equityArea_));
  l->addWidget(Label(QStringLiteral("勘定科目、変動事由が正しく割り当てられているか確認し、[次へ]をクリックしてください。"), equityArea_));
  outer->addWidget(equityArea_, 1);

  // Refresh shows either this notice or equityArea_, never both.
  notice_ = new QFrame(page);
  notice_->setObjectName("pnlHojinIryou");
  auto* nl = new QVBoxLayout(notice_);
  nl->addWidget(new QLabel(QStringLiteral("※ 注意 ※"), notice_));
  nl->addWidget(new QLabel(QStringLiteral("損益計算書の 「剰余金増加額」 または 「剰余金減少額」の 科目残高が発生して\n"
                                          "いる場合は該当科目の連動は行われません。"),
                           notice_));
  nl->addWidget(new QLabel(QStringLiteral("データ連動後に、「法人税のカルデン」より残高を入力する必要があります。"), notice_));
  nl->addStretch(1);
  outer->addWidget(notice_, 1);
  return page;
}

QWidget* TForm1::MakePage4() {
  auto* page = new QWidget(stack_);
  auto* l = new QVBoxLayout(page);
  label4a_ = Label("", page);
  l->addWidget(label4a_);
  auto* group = new QGroupBox(QStringLiteral("中間ﾌｧｲﾙ"), page);
  auto* gl = new QHBoxLayout(group);
  edit4a_ = new QLineEdit(group);
  edit4a_->setObjectName("Edit4a");
  auto* browse = new QPushButton(QStringLiteral("参照"), group);
  browse->setObjectName("BitBtn4a");
  browse->setAutoDefault(true);
  gl->addWidget(edit4a_, 1);
  gl->addWidget(browse);
  // textEdited fires only on typing, not on the setText in Refresh, so the model is not written
  // back to itself.
  connect(edit4a_, &QLineEdit::textEdited, this, [this](const QString& t) { wizard_.OutputEdit = t.toStdString(); });
  connect(browse, &QPushButton::clicked, this, &TForm1::BrowseClicked);
  l->addWidget(group);
  l->addStretch(1);
  l->addWidget(Label(QStringLiteral("中間ファイル名が正しく指定されているか確認し、[次へ]をクリックしてください。"), page));
  return page;
}

QWidget* TForm1::MakePage5() {
  auto* page = new QWidget(stack_);
  auto* l = new QVBoxLayout(page);
  l->addWidget(Label(QStringLiteral("以上で設定が完了しました。"), page));
  l->addWidget(Label(QStringLiteral("内容を確認し、よろしければ[完了]をクリックしてください。"), page));
  memo5b_ = new QPlainTextEdit(page);
  memo5b_->setObjectName("Memo5b");
  memo5b_->setReadOnly(true);
  memo5b_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo5b_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo5b_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  l->addWidget(memo5b_, 1);
  auto* preview = new QPushButton(QStringLiteral("プレビュー(&P)"), page);
  preview->setObjectName("btnPreview");
  preview->setAutoDefault(true);
  auto* row = new QHBoxLayout();
  row->addWidget(Label(QStringLiteral("作成される決算書の内容は[プレビュー]で確認できます。"), page), 1);
  row->addWidget(preview);
  l->addLayout(row);
  connect(preview, &QPushButton::clicked, this, [this] {
    // The window returned by OpenPreview is not kept here. The callback maps busy to starting and
    // stopping the shared progress box.
    OpenPreview(this, *logic_.Frame, [this](bool busy) {
      if (busy) progress_->Start(QStringLiteral("プレビューの作成中"), QStringLiteral("決算書のプレビューを作成しています…"));
      else progress_->Stop();
    });
  });
  return page;
}

void TForm1::SetUpPages() { wizard_.SetUpPages(); Refresh(); }

QWidget* TForm1::Page(WizardPage which) const {
  auto it = pages_.find(which);
  // nullptr for a page value that has no page built.
  return it == pages_.end() ? nullptr : it->second;
}

void TForm1::FillGrid(QTableWidget* grid, bool accounts) {
  const auto& items = wizard_.Items(accounts);
  auto header = wizard_.GridHeader(accounts);
  grid->setHorizontalHeaderLabels({Q(header.first), Q(header.second)});
  // New cells replace the old ones on each fill; the header texts come from the model for this
  // list.
  grid->setRowCount(static_cast<int>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    for (int column = 0; column < 2; ++column) {
      const std::string& text = column == 0 ? items[i].SourceName : items[i].AssignedName;
      auto* cell = new QTableWidgetItem(Q(text));
      cell->setToolTip(Q(text));
      grid->setItem(static_cast<int>(i), column, cell);
    }
  }
  // The source names are shown whole; the assigned names take the rest.
  grid->resizeColumnToContents(0);
}

void TForm1::GridDoubleClicked(QTableWidget* grid, bool accounts, int row) {
  // ConfirmAssign can refuse the row, and then no dialog opens.
  if (row < 0 || !wizard_.ConfirmAssign(accounts, static_cast<size_t>(row))) return;
  const auto& item = wizard_.Items(accounts)[static_cast<size_t>(row)];
  // The row's source name heads the dialog, and its current assignment is selected in advance.
  TJiyuuSentakuDialog dialog(this, item.SourceName, accounts ? "Kamoku" : "Jiyuu");
  dialog.Preselect(item.AssignedName);
  if (dialog.exec() != QDialog::Accepted) return;
  // ChosenIndex is the position in ItemNames or ReasonNames.
  wizard_.Assign(accounts, static_cast<size_t>(row), dialog.ChosenIndex());
  FillGrid(grid, accounts);
  grid->setCurrentCell(row, 1);
}

void TForm1::SakuseiClicked() {
  // Connected to clicked, which fires on user clicks but not on the setChecked in Refresh.
  wizard_.SakuseiChecked = sakusei_->isChecked();
  Refresh();
}

void TForm1::Refresh() {
  const WizardPage page = wizard_.CurrentPage();
  // With no current page, the introduction is shown and Next is disabled below.
  QWidget* shown = Page(page == WizardPage::None ? WizardPage::Introduction : page);
  // Computed before the stack changes, so only a change of page counts as entering one.
  const bool entered = shown && shown != stack_->currentWidget();
  if (shown) stack_->setCurrentWidget(shown);
  back_->setVisible(wizard_.BackVisible());
  next_->setText(Q(wizard_.NextCaption()));
  next_->setEnabled(page != WizardPage::None);
  memo1a_->setText(Q(wizard_.Memo1a));
  memo1b_->setText(Q(wizard_.Memo1b));
  label2a_->setText(Q(wizard_.Label2a));
  label3a_->setText(Q(wizard_.Label3a));
  label3b_->setText(Q(wizard_.Label3b));
  label4a_->setText(Q(wizard_.Label4a));
  dataInfo_->setRowCount(static_cast<int>(wizard_.DataInfo.size()));
  for (size_t i = 0; i < wizard_.DataInfo.size(); ++i) {
    dataInfo_->setItem(static_cast<int>(i), 0, new QTableWidgetItem(Q(wizard_.DataInfo[i].first)));
    dataInfo_->setItem(static_cast<int>(i), 1, new QTableWidgetItem(Q(wizard_.DataInfo[i].second)));
  }
  kikanComment_->setVisible(wizard_.KikanCommentVisible);
  ArrangePage3();
  taxGroup_->setEnabled(wizard_.TaxGroupEnabled);
  (wizard_.TaxExcludedChecked ? taxExcluded_ : taxIncluded_)->setChecked(true);
  operating_->setChecked(wizard_.OperatingIncomeChecked);
  utiwake_->setText(Q(wizard_.UtiwakeCaption));
  utiwake_->setChecked(wizard_.UtiwakeChecked);
  kikan_->update();
  sakusei_->setChecked(wizard_.SakuseiChecked);
  sakusei_->setEnabled(wizard_.SakuseiEnabled);
  notice_->setVisible(wizard_.NoticeVisible);
  equityArea_->setVisible(!wizard_.NoticeVisible);
  equityArea_->setEnabled(wizard_.SakuseiChecked);
  // The grids are rebuilt only while the equity page is current.
  if (page == WizardPage::Equity) {
    FillGrid(grid9a_, true);
    FillGrid(grid9b_, false);
  }
  // setText only on a difference, so a matching edit keeps its cursor while the user types.
  if (edit4a_->text().toStdString() != wizard_.OutputEdit) edit4a_->setText(Q(wizard_.OutputEdit));
  QStringList lines;
  for (const auto& line : wizard_.Summary) lines << Q(line);
  memo5b_->setPlainText(lines.join('\n'));
  // A page entered (by its buttons, their Alt keys or a failed Finish) has the keyboard on its first
  // field, so that typing goes there and not to the button that was pressed.
  if (entered)
    if (QWidget* field = FirstField(shown)) field->setFocus(Qt::OtherFocusReason);
}

void TForm1::ShowWizard() {
  // Pages are set up on the first show only if none exist yet and logic_ has a frame.
  if (wizard_.Pages().empty() && logic_.Frame) SetUpPages();
  setWindowTitle(Q(logic_.Caption));
  resize(1000, 600);
  // Placed by the program, centred on its screen, so that the dialogs over it know where it is.
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  QApplication::setApplicationDisplayName(Q(logic_.Caption));
  show();
}

void TForm1::NextClicked() {
  NextOutcome outcome = NextOutcome::Refused;
  try {
    // If Next throws, its message is shown and the outcome stays Refused. Refresh runs in every
    // case, and only Close ends the window.
    outcome = wizard_.Next();
  } catch (const std::exception& e) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, e.what());
  }
  Refresh();
  if (outcome == NextOutcome::Close) CloseByProgram();
}

void TForm1::BackClicked() {
  wizard_.Back();
  Refresh();
}

void TForm1::BrowseClicked() {
  // Qt's own dialog, so that its texts are the Japanese of the loaded translations; the name filter
  // matches either letter case. Replacing a file is asked by the page's check with the company's name.
  QFileDialog dialog(this, QStringLiteral("中間ﾌｧｲﾙの指定"), Q(logic_.InitialFileDir),
                     QStringLiteral("中間ﾌｧｲﾙ (*.xml);;すべてのﾌｧｲﾙ(*.*) (*)"));
  dialog.setObjectName("saveDialog");
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without a suffix gets .xml.
  dialog.setDefaultSuffix("xml");
  ShowFilesInJapanese(dialog);
  // The current name is offered only when that file exists.
  if (QFileInfo::exists(edit4a_->text())) dialog.selectFile(edit4a_->text());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // The chosen path goes into the model; Refresh then copies it into the edit.
  wizard_.OutputEdit = dialog.selectedFiles().first().toStdString();
  Refresh();
}

void TForm1::CancelClicked() {
  // The window stays open when logic_ declines the cancel.
  if (!logic_.CancelClicked()) return;
  CloseByProgram();
}

void TForm1::CloseByProgram() {
  // The flag tells closeEvent that this close was the program's, so CloseRequested is skipped.
  closingByProgram_ = true;
  close();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show starts the logon.
  if (shown_) return;
  shown_ = true;
  // Paints the window at once, before the deferred logon blocks in its own dialog.
  repaint();
  // The logon runs once the window is on screen.
  QTimer::singleShot(0, this, [this] {
    // When the first-show step fails, the application exits with code 0. The flag keeps
    // CloseRequested out of any close that follows.
    if (!logic_.FirstShown()) {
      closingByProgram_ = true;
      QApplication::exit(0);
    }
  });
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  CentreLogon();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  CentreLogon();
}

// The logon opens as soon as the window is shown; a window manager may place the window only after
// that, so the dialog follows it to its centre.
void TForm1::CentreLogon() {
  if (!logonOpen_) return;
  // Each visible logon box directly under the window is centred on it. For example, with the
  // window's centre at (500, 300), a 200 by 100 box moves to (400, 250).
  for (auto* box : findChildren<selection::TLogonBox*>(Qt::FindDirectChildrenOnly)) {
    if (!box->isVisible()) continue;
    QRect frame = box->frameGeometry();
    frame.moveCenter(frameGeometry().center());
    box->move(frame.topLeft());
  }
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // Keys no control took: Enter is the default button's, Escape the cancel button's, as in a dialog.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // Enter is consumed even when Next is hidden or disabled.
    if (next_->isVisible() && next_->isEnabled()) next_->click();
    return;
  }
  if (plain && event->key() == Qt::Key_Escape) {
    // Cancel goes through CancelClicked, so Escape asks the same question as the button.
    cancel_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A close the user asked for, such as from the title bar, is reported to logic_. The close is
  // then accepted whatever CloseRequested does.
  if (!closingByProgram_) logic_.CloseRequested();
  logic_.CloseConnections();
  event->accept();
}

}  // namespace rendo::wizard
