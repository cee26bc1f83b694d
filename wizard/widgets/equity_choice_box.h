// TJiyuuSentakuDialog: chooses the product's equity item or change reason for one row of the
// assignment page.
#pragma once

#include <QDialog>
#include <map>
#include <string>

class QListWidget;

namespace rendo::wizard {

class TJiyuuSentakuDialog : public QDialog {
  Q_OBJECT
 public:
  // word: "Kamoku" (the 76 items) or "Jiyuu" (the 110 reasons).
  TJiyuuSentakuDialog(QWidget* owner, const std::string& rowName, const std::string& word);
  // Selects the first row with the text and scrolls it to the top.
  void Preselect(const std::string& text);
  std::string ChosenName() const { return chosenName_; }
  int ChosenIndex() const { return chosenIndex_; }
  QListWidget* List() const { return list_; }
  // The "確定" button and a double-click on a row.
  void Confirm();

 private:
  QListWidget* list_;
  std::string element_;
  std::map<std::string, int> positions_;
  std::string chosenName_;
  int chosenIndex_ = -1;
};

}  // namespace rendo::wizard
