/*
 * Builds the Qt window around TDataSentakuLogic. The logic makes every decision and shows every
 * message; the window turns clicks and keys into its calls and redraws from its state. After most
 * actions FillGrid rebuilds every cell from the logic's rows, restores the focused row and the
 * sort marks, and UpdateControls then enables the buttons as the logic says. ESC, the window's
 * close button and a choice all end in done, which runs the logic's Closing step once. The state
 * window, the detail window with its clear box and the data place window, which edits places
 * through TDataPlaceList, are here as well.
 */
#include "selection/widgets/data_selection_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/app_info.h"
#include "app/system_def.h"
#include "platform/cursor.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace rendo::selection {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QColor Colour(const app::Rgb& c) { return QColor(c.r, c.g, c.b); }

// The columns the list can be ordered by: No, コード, データ名, 会計年度, 会計期間, データフォルダ, バージョン.
constexpr int kSortableColumns = 7;

// The function-key buttons are built in this order, left to right.
const FnKey kKeys[] = {FnKey::Esc, FnKey::F1, FnKey::F2, FnKey::F3, FnKey::F4,
                       FnKey::F5,  FnKey::F6, FnKey::F7, FnKey::F8, FnKey::F12};

// Gives each key button its object name; the empty string is reached only by a value outside the
// enum.
const char* KeyName(FnKey key) {
  switch (key) {
    case FnKey::Esc: return "ESC";
    case FnKey::F1: return "F1";
    case FnKey::F2: return "F2";
    case FnKey::F3: return "F3";
    case FnKey::F4: return "F4";
    case FnKey::F5: return "F5";
    case FnKey::F6: return "F6";
    case FnKey::F7: return "F7";
    case FnKey::F8: return "F8";
    case FnKey::F12: return "F12";
  }
  return "";
}

}  // namespace

// ---- The dialog -----------------------------------------------------------------------------------------

TDataSentakuBox::TDataSentakuBox(QWidget* parent) : QDialog(parent), logic_(app::App().ServerMode) {
  // The server mode decides which tool widgets are created; the ones of the other mode are not
  // built, and later code tests their pointers before use.
  bool server = logic_.ServerMode() != 0;
  setWindowTitle(Q(logic_.Caption()));
  setObjectName("TDataSentakuBox");
  auto* layout = new QVBoxLayout(this);

  // Tools above the list: the data place (client/server) or the shared data (stand-alone).
  auto* tools = new QHBoxLayout();
  if (server) {
    tools->addWidget(new QLabel(QStringLiteral("データの場所:"), this));
    cmbDataMan_ = new QComboBox(this);
    cmbDataMan_->setObjectName("cmbDataMan");
    cmbDataMan_->setMinimumWidth(260);
    tools->addWidget(cmbDataMan_);
    btnDataMan_ = new QPushButton(QStringLiteral("設定"), this);
    btnDataMan_->setObjectName("btnDataMan");
    tools->addWidget(btnDataMan_);
  } else {
    btnKyoyuDataDown_ = new QPushButton(QStringLiteral("共有取得"), this);
    btnKyoyuDataDown_->setObjectName("btnKyoyuDataDown");
    btnKyoyuDataUp_ = new QPushButton(QStringLiteral("共有保管"), this);
    btnKyoyuDataUp_->setObjectName("btnKyoyuDataUp");
    cboxKyoyuDataAuto_ = new QCheckBox(Q(kAutoSharedCaption), this);
    cboxKyoyuDataAuto_->setObjectName("cboxKyoyuDataAuto");
    tools->addWidget(btnKyoyuDataDown_);
    tools->addWidget(btnKyoyuDataUp_);
    tools->addWidget(cboxKyoyuDataAuto_);
  }
  tools->addStretch(1);
  btnSearch_ = new QPushButton(QStringLiteral("検索"), this);
  btnSearch_->setObjectName("btnSearch");
  btnListUpdate_ = new QPushButton(QStringLiteral("更新"), this);
  btnListUpdate_->setObjectName("btnListUpdate");
  btnDataInfo_ = new QPushButton(QStringLiteral("情報"), this);
  btnDataInfo_->setObjectName("btnDataInfo");
  // The list's order from the keyboard: the menu's columns do what a click on their header does.
  btnSort_ = new QPushButton(QStringLiteral("並べ替え(&S)"), this);
  btnSort_->setObjectName("btnSort");
  // The menu is filled once the columns are known, below.
  btnSort_->setMenu(new QMenu(btnSort_));
  tools->addWidget(btnSearch_);
  tools->addWidget(btnListUpdate_);
  tools->addWidget(btnDataInfo_);
  tools->addWidget(btnSort_);
  layout->addLayout(tools);

  grid_ = new QTableWidget(0, kColumnCount, this);
  grid_->setObjectName("PerfectGrid1");
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(22);
  grid_->horizontalHeader()->setHighlightSections(false);
  grid_->horizontalHeader()->setSectionsClickable(true);
  grid_->setWordWrap(false);
  // Tab leaves the list as in a native list view; the arrows move within it.
  grid_->setTabKeyNavigation(false);
  grid_->horizontalHeader()->setSortIndicatorShown(true);
  grid_->setTextElideMode(Qt::ElideMiddle);  // a long folder keeps its data set's number in sight
  // Sums the widths of the visible columns only; the grid's minimum width is that sum plus a
  // margin of 24, so the visible columns fit when the window opens.
  int width = 0;
  auto columns = GridColumns(logic_.ServerMode());
  QStringList titles;
  for (int i = 0; i < kColumnCount; ++i) {
    titles << Q(columns[static_cast<size_t>(i)].Title);
    grid_->setColumnWidth(i, columns[static_cast<size_t>(i)].Width);
    grid_->setColumnHidden(i, !columns[static_cast<size_t>(i)].Visible);
    if (columns[static_cast<size_t>(i)].Visible) width += columns[static_cast<size_t>(i)].Width;
  }
  grid_->setHorizontalHeaderLabels(titles);
  grid_->setMinimumSize(width + 24, 360);
  layout->addWidget(grid_, 1);

  auto* keys = new QHBoxLayout();
  for (FnKey key : kKeys) {
    auto* b = new QPushButton(this);
    b->setObjectName(KeyName(key));
    // Without auto-default and focus no key button takes Enter or the keyboard, so Enter reaches
    // keyPressEvent and the focus stays on the grid.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    keys->addWidget(b);
    keys_.push_back({key, b});
    // Only F12 and ESC are connected; the other buttons just show the logic's captions and enabled
    // states through UpdateControls.
    if (key == FnKey::F12) connect(b, &QPushButton::clicked, this, &TDataSentakuBox::ChooseClicked);
    if (key == FnKey::Esc) connect(b, &QPushButton::clicked, this, [this] { reject(); });
  }
  layout->addLayout(keys);

  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) {
    // While FillGrid rebuilds the cells, the grid reports current-cell changes of its own;
    // filling_ keeps those from overwriting the logic's focused row.
    if (filling_) return;
    logic_.SetFocusedRow(row);
    UpdateControls();
  });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { ChooseClicked(); });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TDataSentakuBox::SortClicked);
  // Only visible columns among the first seven get a menu entry; each entry's data is its column
  // index, which FillGrid compares with the sort column to tick it.
  for (int i = 0; i < kSortableColumns; ++i) {
    if (!columns[static_cast<size_t>(i)].Visible) continue;
    QAction* action = btnSort_->menu()->addAction(Q(Trim(columns[static_cast<size_t>(i)].Title)));
    action->setCheckable(true);
    action->setData(i);
    connect(action, &QAction::triggered, this, [this, i] { SortClicked(i); });
  }
  connect(btnListUpdate_, &QPushButton::clicked, this, &TDataSentakuBox::RefreshClicked);
  connect(btnDataInfo_, &QPushButton::clicked, this, &TDataSentakuBox::InfoClicked);
  if (server) {
    // activated fires only for the user's choice, not for the index FillPlaces sets while it
    // refills the box.
    connect(cmbDataMan_, &QComboBox::activated, this, &TDataSentakuBox::PlaceChanged);
    connect(btnDataMan_, &QPushButton::clicked, this, &TDataSentakuBox::PlaceSettingsClicked);
  } else {
    connect(btnKyoyuDataDown_, &QPushButton::clicked, this, &TDataSentakuBox::KyoyuDownClicked);
    connect(btnKyoyuDataUp_, &QPushButton::clicked, this, &TDataSentakuBox::KyoyuUpClicked);
    // PrepareList blocks this signal while it sets the saved state, so only the user's toggle
    // reaches SetAuto.
    connect(cboxKyoyuDataAuto_, &QCheckBox::toggled, this, [this](bool on) {
      logic_.SetAuto(on);
      UpdateControls();
    });
  }

  // The logic calls these back; the state window is modal, so the logic waits until it is closed.
  logic_.ShowState = [this](const TStateNotice& notice) {
    TStateWindow window(notice, this);
    window.exec();
  };
  logic_.ProgressShow = [this](const std::string& caption, const std::string& text) {
    // One progress dialog is created on first use and reused for later texts; range 0 to 0 shows a
    // busy bar, and no cancel button is offered.
    if (!progress_) {
      progress_ = new QProgressDialog(this);
      progress_->setCancelButton(nullptr);
      progress_->setRange(0, 0);
      progress_->setMinimumDuration(0);
      progress_->setWindowModality(Qt::WindowModal);
    }
    progress_->setWindowTitle(Q(caption));
    progress_->setLabelText(Q(text));
    progress_->show();
    // Lets the dialog paint before the logic's work continues on this thread.
    QApplication::processEvents();
  };
  logic_.ProgressHide = [this] {
    // Deleted and reset so the next ProgressShow builds a new dialog.
    delete progress_;
    progress_ = nullptr;
  };
  UpdateControls();
}

TDataSentakuBox::~TDataSentakuBox() = default;

void TDataSentakuBox::SetParams(const std::vector<std::string>& lines) {
  logic_.SetParams(lines);
  // The form style comes from the parameters, so it is applied right after them.
  ApplyFormStyle();
}

void TDataSentakuBox::ApplyFormStyle() {
  int style = logic_.Params().FormStyle;
  Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  QWidget* owner = nullptr;
  // Style 0 takes the active window as owner with dialog flags, 1 becomes a top-level window with
  // minimise and maximise buttons, 2 keeps the dialog flags without an owner, and any other value
  // also stays on top.
  if (style == 0) owner = QApplication::activeWindow();  // a child of the main window
  else if (style == 1) flags = Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
  else if (style != 2) flags |= Qt::WindowStaysOnTopHint;
  // Keeps the dialog from becoming its own parent when it is itself the active window.
  if (owner == this) owner = nullptr;
  setParent(owner, flags);
}

int TDataSentakuBox::RunForm(bool modal) {
  // The window deletes itself on close, and at once on the failure below, so the caller must not
  // use it after RunForm returns; -1 means refused, 1 a window shown without waiting.
  setAttribute(Qt::WA_DeleteOnClose);
  if (!logic_.Built()) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, FormatS(kInitFailed, logic_.Caption()));
    deleteLater();
    return -1;
  }
  PrepareList();
  // winId creates the native window if needed, so the logic holds the handle before the window is
  // shown.
  logic_.WindowHandle = static_cast<int64_t>(winId());
  if (!modal) {
    show();
    return 1;
  }
  // The launcher's hourglass is not the cursor of a window the user works in.
  bool busy = ScreenCursor().IsBusy();
  if (busy) ScreenCursor().Restore();
  int result = exec();
  if (busy) ScreenCursor().SetBusy();
  return result;
}

void TDataSentakuBox::PrepareList() {
  // Order matters: Prepare loads the places, the automation state and the rows before the combo
  // box, the check box and the grid are filled from them.
  logic_.Prepare();
  FillPlaces();
  if (cboxKyoyuDataAuto_) {
    // Blocked so that setting the saved state does not call SetAuto again.
    QSignalBlocker block(cboxKyoyuDataAuto_);
    cboxKyoyuDataAuto_->setChecked(logic_.AutoChecked());
  }
  FillGrid();
  int top = logic_.InitialTopRow();
  // Puts the logic's first shown row at the top; skipped on an empty grid, where item(top, 0) does
  // not exist.
  if (logic_.RowCount() > 0) grid_->scrollToItem(grid_->item(top, 0), QAbstractItemView::PositionAtTop);
  // The keyboard starts on the current row, not on the first control of the window.
  grid_->setFocus(Qt::OtherFocusReason);
}

void TDataSentakuBox::FillPlaces() {
  if (!cmbDataMan_) return;
  QSignalBlocker block(cmbDataMan_);
  cmbDataMan_->clear();
  for (const auto& p : logic_.Places()) {
    // Each entry carries its place number as data; the entry matching the current place becomes
    // current, otherwise the first entry added stays current.
    cmbDataMan_->addItem(Q(p.Name), p.Rec);
    if (p.Rec == logic_.Place()) cmbDataMan_->setCurrentIndex(cmbDataMan_->count() - 1);
  }
}

void TDataSentakuBox::FillGrid() {
  filling_ = true;
  grid_->setRowCount(logic_.RowCount());
  QColor stripe = Colour(app::App().ListColour1);
  for (int r = 0; r < logic_.RowCount(); ++r) {
    auto cells = logic_.Cells(r);
    bool damaged = logic_.RowDamaged(r);
    for (int c = 0; c < kColumnCount; ++c) {
      auto* item = new QTableWidgetItem(Q(cells[static_cast<size_t>(c)]));
      // Columns 0 and 3 are right-aligned and the two icon columns centred.
      if (c == 0 || c == 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (c == kLockIconColumn || c == kShareIconColumn) item->setTextAlignment(Qt::AlignCenter);
      // A damaged row is white on red wherever it is; other rows are striped on every second row
      // (1, 3, 5 …) with the first list colour.
      if (damaged) {
        item->setForeground(QColor(255, 255, 255));
        item->setBackground(QColor(220, 30, 30));
      } else if (r % 2 == 1) {
        item->setBackground(stripe);
      }
      grid_->setItem(r, c, item);
    }
    // Only rows with NetDrive 1 get a tooltip on the share column: KyoyuLock 1 reads as taken out,
    // any other value as kept on the server.
    if (logic_.Row(r).NetDrive == 1)
      grid_->item(r, kShareIconColumn)->setToolTip(logic_.Row(r).KyoyuLock == 1 ? QStringLiteral("共有取得済み")
                                                                                   : QStringLiteral("共有サーバーに保管中"));
  }
  int focused = logic_.FocusedRow();
  // Column 2 becomes the current cell of the focused row, as in ChooseClicked.
  if (focused >= 0) grid_->setCurrentCell(focused, 2);
  filling_ = false;
  grid_->horizontalHeader()->setSortIndicator(logic_.SortColumn(),
                                               logic_.Descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
  for (QAction* action : btnSort_->menu()->actions()) {
    const bool current = action->data().toInt() == logic_.SortColumn();
    action->setChecked(current);
    // Each entry's title is cut at its first full-width parenthesis to drop the old direction,
    // then the current column gets ascending or descending again.
    QString title = action->text().section(QStringLiteral("（"), 0, 0);
    if (current) title += logic_.Descending() ? QStringLiteral("（降順）") : QStringLiteral("（昇順）");
    action->setText(title);
  }
  UpdateControls();
}

void TDataSentakuBox::SortClicked(int column) {
  // Header clicks and menu entries both come here; the logic turns the direction when the same
  // column comes again.
  logic_.SortByColumn(column);
  FillGrid();
  grid_->setFocus(Qt::OtherFocusReason);
}

void TDataSentakuBox::UpdateControls() {
  for (auto& [key, button] : keys_) {
    button->setText(Q(logic_.KeyCaption(key)));
    button->setEnabled(logic_.KeyEnabled(key));
  }
  // On an empty grid only ESC works.
  bool rows = logic_.RowCount() > 0;
  btnSearch_->setEnabled(rows && logic_.SearchEnabled());
  btnListUpdate_->setEnabled(rows);
  // The info button needs a focused row, not only rows in the list.
  btnDataInfo_->setEnabled(logic_.FocusedRow() >= 0);
  if (cboxKyoyuDataAuto_) cboxKyoyuDataAuto_->setEnabled(rows);
  if (btnKyoyuDataDown_) btnKyoyuDataDown_->setEnabled(logic_.KyoyuDownEnabled());
  if (btnKyoyuDataUp_) btnKyoyuDataUp_->setEnabled(logic_.KyoyuUpEnabled());
}

// Returns the button of the key, or null for a key without one.
QPushButton* TDataSentakuBox::KeyButton(FnKey key) const {
  for (const auto& [k, b] : keys_)
    if (k == key) return b;
  return nullptr;
}

void TDataSentakuBox::ChooseClicked() {
  // Only a choice closes the window, with result 1; any other outcome redraws the grid and makes
  // the row that was focused before current again.
  if (logic_.Choose() == TDataSentakuLogic::ChooseResult::Chosen) {
    done(1);
    return;
  }
  int focused = logic_.FocusedRow();
  FillGrid();
  if (focused >= 0) grid_->setCurrentCell(focused, 2);
}

void TDataSentakuBox::keyPressEvent(QKeyEvent* event) {
  // The grid leaves Enter, F-keys and ESC to the dialog, so they work while the keyboard is on the
  // list.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F12:
      ChooseClicked();
      return;
    case Qt::Key_Escape:
      reject();
      return;
    case Qt::Key_F1:
    case Qt::Key_F2:
    case Qt::Key_F3:
    case Qt::Key_F4:
    case Qt::Key_F5:
    case Qt::Key_F6:
    case Qt::Key_F7:
    case Qt::Key_F8:
      return;  // the managing keys belong to the other processing types
    default:
      QDialog::keyPressEvent(event);
  }
}

void TDataSentakuBox::done(int result) {
  // closing_ lets the logic's Closing run only on the first call; later calls go straight to
  // QDialog::done.
  if (!closing_) {
    closing_ = true;
    logic_.Closing(result);
  }
  QDialog::done(result);
}

void TDataSentakuBox::RefreshClicked() {
  // The logic shows its own messages, so its result is not checked; the grid is redrawn either
  // way.
  logic_.RefreshList();
  FillGrid();
}

void TDataSentakuBox::InfoClicked() {
  TDataDetail detail;
  if (!logic_.Detail(detail)) return;
  TDataDetailWindow window(detail, this);
  // A clear needs OK with the box ticked; a cancelled window or a failed Detail changes nothing.
  if (window.exec() == QDialog::Accepted && window.ClearRequested()) {
    logic_.ClearState(detail);
    FillGrid();
  }
}

void TDataSentakuBox::KyoyuDownClicked() {
  logic_.KyoyuDataDown();
  FillGrid();
}

void TDataSentakuBox::KyoyuUpClicked() {
  logic_.KyoyuDataUp();
  FillGrid();
}

void TDataSentakuBox::PlaceChanged(int index) {
  // The place number comes from the entry's data, not from its position in the box.
  logic_.SelectPlace(cmbDataMan_->itemData(index).toInt());
  FillGrid();
}

void TDataSentakuBox::PlaceSettingsClicked() {
  TDataPlaceWindow window(this);
  window.exec();
  // After the settings window the places are read again and the current place is passed to
  // SelectPlace once more before the combo box and the grid are refilled.
  logic_.LoadPlaces();
  logic_.SelectPlace(logic_.Place());
  FillPlaces();
  FillGrid();
}

// ---- The state window -----------------------------------------------------------------------------------

TStateWindow::TStateWindow(const TStateNotice& notice, QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q(kStateWindowCaption));
  setObjectName("TStateWindow");
  auto* layout = new QVBoxLayout(this);
  QStringList lines;
  // The lines are joined with newlines, and the message's carriage returns become newlines for the
  // label.
  for (const auto& line : notice.Lines) lines << Q(line);
  auto* body = new QLabel(lines.join(QStringLiteral("\n")), this);
  body->setObjectName("lines");
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(body);
  auto* message = new QLabel(Q(notice.Message).replace(QStringLiteral("\r"), QStringLiteral("\n")), this);
  message->setObjectName("message");
  message->setStyleSheet(QStringLiteral("color: #d00000; font-weight: bold;"));
  // Its lines are kept whole (a wrapped label breaks Japanese words anywhere): the window takes their width.
  layout->addSpacing(8);
  layout->addWidget(message);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  setMinimumWidth(460);
}

// ---- The detail window ----------------------------------------------------------------------------------

TDataDetailWindow::TDataDetailWindow(const TDataDetail& detail, QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q(kDetailCaption));
  setObjectName("TDataDetailWindow");
  auto* layout = new QVBoxLayout(this);

  auto* management = new QGroupBox(QStringLiteral("管理情報"), this);
  auto* m = new QFormLayout(management);
  m->addRow(QStringLiteral("データフォルダ:"), new QLabel(Q(detail.Folder), management));
  auto* state = new QHBoxLayout();
  state->addWidget(new QLabel(Q(detail.StateText), management));
  clear_ = new QCheckBox(QStringLiteral("データの状態をクリアする"), management);
  clear_->setObjectName("clearState");
  // The clear box can be ticked only when the detail says the state is clearable.
  clear_->setEnabled(detail.Clearable);
  state->addWidget(clear_);
  state->addStretch(1);
  m->addRow(QStringLiteral("データの状態:"), state);
  auto* lock = new QCheckBox(QStringLiteral("禁止する"), management);
  lock->setObjectName("updateLock");
  lock->setChecked(detail.UpdateLocked);
  lock->setEnabled(false);  // selecting a data set does not manage it
  m->addRow(QStringLiteral("データの更新:"), lock);
  layout->addWidget(management);

  auto* basic = new QGroupBox(QStringLiteral("基本情報"), this);
  auto* b = new QFormLayout(basic);
  for (const auto& [label, value] : detail.Basic) b->addRow(Q(label + ":"), new QLabel(Q(value), basic));
  layout->addWidget(basic);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setMinimumWidth(520);
}

// Needs the box both enabled and ticked, so a greyed-out box never asks for a clear.
bool TDataDetailWindow::ClearRequested() const { return clear_->isEnabled() && clear_->isChecked(); }

// ---- The data place window ------------------------------------------------------------------------------

TDataPlaceWindow::TDataPlaceWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q(kPlaceWindowCaption));
  setObjectName("TDataPlaceWindow");
  auto* layout = new QVBoxLayout(this);
  table_ = new QTableWidget(0, 3, this);
  table_->setTabKeyNavigation(false);
  table_->setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("名称"), QStringLiteral("フォルダ")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->setColumnWidth(0, 40);
  table_->setColumnWidth(1, 200);
  table_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table_);
  auto* buttons = new QHBoxLayout();
  auto* add = new QPushButton(QStringLiteral("追加"), this);
  auto* change = new QPushButton(QStringLiteral("変更"), this);
  auto* remove = new QPushButton(QStringLiteral("削除"), this);
  auto* close = new QPushButton(QStringLiteral("閉じる"), this);
  buttons->addWidget(add);
  buttons->addWidget(change);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // Only an administrator changes the server's data places.
  for (auto* b : {add, change, remove}) b->setEnabled(app::SystemDef().JobLevel == 9);
  connect(add, &QPushButton::clicked, this, [this] { Edit(true); });
  connect(change, &QPushButton::clicked, this, [this] { Edit(false); });
  connect(remove, &QPushButton::clicked, this, &TDataPlaceWindow::Remove);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  resize(620, 320);
  Reload();
}

void TDataPlaceWindow::Reload() {
  // Load's result is ignored: on failure it has shown its message, and the table shows whatever
  // places_ then holds.
  TDataPlaceList().Load(places_);
  table_->setRowCount(static_cast<int>(places_.size()));
  for (int r = 0; r < static_cast<int>(places_.size()); ++r) {
    const auto& p = places_[static_cast<size_t>(r)];
    table_->setItem(r, 0, new QTableWidgetItem(QString::number(p.Rec)));
    table_->setItem(r, 1, new QTableWidgetItem(Q(p.Name)));
    table_->setItem(r, 2, new QTableWidgetItem(Q(p.Path)));
  }
}

void TDataPlaceWindow::Edit(bool add) {
  int row = table_->currentRow();
  // Adding starts from an empty place whose Rec 0 makes Save add it; changing needs a current row.
  if (!add && (row < 0 || row >= static_cast<int>(places_.size()))) return;
  TDataPlace place = add ? TDataPlace{} : places_[static_cast<size_t>(row)];
  QDialog form(this);
  form.setWindowTitle(Q(kPlaceWindowCaption));
  auto* layout = new QFormLayout(&form);
  auto* name = new QLineEdit(Q(place.Name), &form);
  // The field holds at most 40 characters, the limit Save's message names.
  name->setMaxLength(40);
  auto* folder = new QLineEdit(Q(place.Path), &form);
  folder->setMinimumWidth(360);
  layout->addRow(QStringLiteral("名称:"), name);
  layout->addRow(QStringLiteral("フォルダ:"), folder);
  auto* buttons = new QDialogButtonBox(&form);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::rejected, &form, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, &form, [&] {
    place.Name = name->text().toStdString();
    place.Path = folder->text().toStdString();
    // The form stays open while Save refuses, since Save shows its own message; only a saved place
    // closes it and reloads the table.
    if (TDataPlaceList().Save(place)) form.accept();
  });
  layout->addRow(buttons);
  if (form.exec() == QDialog::Accepted) Reload();
}

void TDataPlaceWindow::Remove() {
  int row = table_->currentRow();
  if (row < 0 || row >= static_cast<int>(places_.size())) return;
  // Delete asks for confirmation itself; the table is reloaded only after a deletion.
  if (TDataPlaceList().Delete(places_[static_cast<size_t>(row)])) Reload();
}

void RegisterDataSentakuBox() {
  // Registers the window under the process name kDataSentakuProcess with a factory that builds a
  // new box on each call.
  app::RegisterProcess({"TDataSentakuBox", [] { return static_cast<app::TProcessWindow*>(new TDataSentakuBox()); }},
                       kDataSentakuProcess);
}

}  // namespace rendo::selection
