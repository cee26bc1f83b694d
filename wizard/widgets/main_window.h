// The main window: the wizard Wizard1 with its pages and buttons. The pages' state and checks live in
// TWizardLogic; the window shows them and forwards the user's actions.
#pragma once

#include <QWidget>
#include <map>

#include "wizard/main_window_logic.h"
#include "wizard/wizard_logic.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;
class QGroupBox;

namespace rendo::wizard {

class TProgressBox;
class TxKikanPanelWidget;

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  TForm1(const std::string& executablePath, ICallerWindow& callerWindow);
  ~TForm1() override;

  TForm1Logic& Logic() { return logic_; }
  TWizardLogic& Wizard() { return wizard_; }
  // Lays out the page set of the linkage kind and launch; after FormCreate.
  void SetUpPages();
  // Shows the window with the caption set by start-up.
  void ShowWizard();
  // The page widget of a caption (for screenshots and tests).
  QWidget* Page(WizardPage which) const;
  // Shows the logic's state.
  void Refresh();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* MakePage1();
  QWidget* MakePage2();
  QWidget* MakePage3();
  QWidget* MakePage9();
  QWidget* MakePage4();
  QWidget* MakePage5();
  QWidget* MakeSimplePage(const QString& text);
  void ArrangePage3();
  void FillGrid(QTableWidget* grid, bool accounts);
  void GridDoubleClicked(QTableWidget* grid, bool accounts, int row);
  void NextClicked();
  void BackClicked();
  void CancelClicked();
  void BrowseClicked();
  void SakuseiClicked();
  void CloseByProgram();
  void CentreLogon();

  TForm1Logic logic_;
  TWizardLogic wizard_;
  QStackedWidget* stack_;
  std::map<WizardPage, QWidget*> pages_;
  QPushButton *back_, *next_, *cancel_;
  QLabel *memo1a_, *memo1b_, *label2a_, *label3a_, *label3b_, *label4a_, *kikanComment_;
  QPushButton* dataButton_;
  QTableWidget* dataInfo_;
  TxKikanPanelWidget* kikan_;
  QRadioButton *taxIncluded_, *taxExcluded_, *operating_;
  QGroupBox* taxGroup_;
  QCheckBox* utiwake_;
  QVBoxLayout* groups3_;
  std::vector<std::pair<std::string, QGroupBox*>> groups3Widgets_;
  std::vector<std::string> arranged3_;
  QCheckBox* sakusei_;
  QWidget* equityArea_;
  QWidget* notice_;
  QTableWidget *grid9a_, *grid9b_;
  QLineEdit* edit4a_;
  QPlainTextEdit* memo5b_;
  TProgressBox* progress_;
  bool closingByProgram_ = false;
  bool shown_ = false;
  bool logonOpen_ = false;
};

}  // namespace rendo::wizard
