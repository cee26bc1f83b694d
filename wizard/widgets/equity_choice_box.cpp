/*
 * Shows a modal list of the fixed equity item names or change reason names and picks one for a row
 * of the assignment page. The constructor fills the list and positions_, which maps each name to
 * its index in ItemNames or ReasonNames. Confirm reads the selected row back through that map into
 * ChosenName and ChosenIndex. These keep their empty name and -1 unless the dialog was accepted
 * through Confirm.
 */
#include "wizard/widgets/equity_choice_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/messages.h"
#include "platform/text.h"
#include "statements/equity_assignments.h"

namespace rendo::wizard {

TJiyuuSentakuDialog::TJiyuuSentakuDialog(QWidget* owner, const std::string& rowName, const std::string& word)
    : QDialog(owner) {
  // Any word other than "Kamoku" gives the reasons list.
  bool items = word == "Kamoku";
  element_ = items ? "勘定科目" : "変動事由";
  setWindowTitle(QString::fromStdString("使用できる" + element_));
  auto* layout = new QVBoxLayout(this);
  // One line: a wrapped label breaks Japanese words anywhere. The dialog grows to the text instead.
  auto* label = new QLabel(QString::fromStdString(FormatS("[%s]欄に割り当てる" + element_ + "を選択してください。", rowName)), this);
  label->setObjectName("label");
  layout->addWidget(label);
  auto* header = new QLabel(QString::fromStdString(element_), this);
  header->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(header);
  list_ = new QListWidget(this);
  list_->setMinimumSize(320, 360);
  if (items)
    for (size_t i = 0; i < ItemNames.size(); ++i) positions_[ItemNames[i]] = static_cast<int>(i), list_->addItem(QString::fromUtf8(ItemNames[i]));
  else
    for (size_t i = 0; i < ReasonNames.size(); ++i) positions_[ReasonNames[i]] = static_cast<int>(i), list_->addItem(QString::fromUtf8(ReasonNames[i]));
  // Wide enough for the longest name, measured with the list's own font.
  int widest = 0;
  for (int i = 0; i < list_->count(); ++i) widest = std::max(widest, list_->fontMetrics().horizontalAdvance(list_->item(i)->text()));
  // For example, a widest name of 300 px, a frame of 1 px and a scroll bar of 16 px give 300 + 2 +
  // 16 + 24 = 342, above the floor of 320.
  list_->setMinimumWidth(std::max(320, widest + 2 * list_->frameWidth() + list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24));
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("確定"), this);
  auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &TJiyuuSentakuDialog::Confirm);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // A double-click goes through Confirm, so it passes the same selection check as the button.
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Confirm(); });
}

void TJiyuuSentakuDialog::Preselect(const std::string& text) {
  if (text.empty()) return;
  // Only an exact match counts. Without one there is no current row, and Confirm then asks before
  // closing.
  auto found = list_->findItems(QString::fromStdString(text), Qt::MatchExactly);
  if (found.isEmpty()) return;
  list_->setCurrentItem(found.first());
  list_->scrollToItem(found.first(), QAbstractItemView::PositionAtTop);
}

void TJiyuuSentakuDialog::Confirm() {
  QListWidgetItem* item = list_->currentItem();
  // A current item can exist without being selected; only a selected row is taken.
  if (item && item->isSelected()) {
    chosenName_ = item->text().toStdString();
    // Each list entry was added together with its key, so at() finds it. With a duplicate name,
    // the map holds the later index.
    chosenIndex_ = positions_.at(chosenName_);
    accept();
    return;
  }
  // Yes closes the dialog as rejected; No leaves it open to choose.
  if (ShowMessageBox(MsgType::Information, MsgButtons::YesNo,
                     element_ + "が選択されていません。" + "\r" + "画面を閉じてもよろしいですか？" + "\r") == MsgResult::Yes)
    reject();
}

}  // namespace rendo::wizard
