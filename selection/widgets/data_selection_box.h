// The data selection dialog "データ選択" (TDataSentakuBox) and its windows: the state window
// "選択データの状態", the detail window "データの詳細情報" and the data place window "データの場所の設定".
#pragma once

#include <QDialog>
#include <memory>

#include "app/launcher.h"
#include "selection/data_selection.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressDialog;
class QPushButton;
class QTableWidget;

namespace rendo::selection {

class TDataSentakuBox : public QDialog, public app::TProcessWindow, public app::ISyoriForm {
  Q_OBJECT
 public:
  explicit TDataSentakuBox(QWidget* parent = nullptr);
  ~TDataSentakuBox() override;

  // The launcher's interface.
  void SetParams(const std::vector<std::string>& lines) override;
  int RunForm(bool modal) override;

  TDataSentakuLogic& Logic() { return logic_; }
  // Loads the list and fills the window, as RunForm does before showing it.
  void PrepareList();
  QTableWidget* Grid() const { return grid_; }
  QPushButton* KeyButton(FnKey key) const;

  void done(int result) override;
  void reject() override { done(2); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillGrid();
  void UpdateControls();
  void ChooseClicked();
  void InfoClicked();
  void RefreshClicked();
  // A header clicked or a column chosen in 並べ替え: that order, or the other direction of the same.
  void SortClicked(int column);
  void KyoyuDownClicked();
  void KyoyuUpClicked();
  void PlaceChanged(int index);
  void PlaceSettingsClicked();
  void FillPlaces();
  void ApplyFormStyle();

  TDataSentakuLogic logic_;
  QTableWidget* grid_ = nullptr;
  std::vector<std::pair<FnKey, QPushButton*>> keys_;
  QPushButton* btnListUpdate_ = nullptr;
  QPushButton* btnDataInfo_ = nullptr;
  QPushButton* btnSearch_ = nullptr;
  QPushButton* btnSort_ = nullptr;
  QPushButton* btnKyoyuDataDown_ = nullptr;
  QPushButton* btnKyoyuDataUp_ = nullptr;
  QCheckBox* cboxKyoyuDataAuto_ = nullptr;
  QComboBox* cmbDataMan_ = nullptr;
  QPushButton* btnDataMan_ = nullptr;
  QProgressDialog* progress_ = nullptr;
  bool closing_ = false;
  bool filling_ = false;
};

// "選択データの状態": the folder, the operator and the reason in red.
class TStateWindow : public QDialog {
  Q_OBJECT
 public:
  TStateWindow(const TStateNotice& notice, QWidget* parent);
};

// "データの詳細情報": management and basic information of a data folder.
class TDataDetailWindow : public QDialog {
  Q_OBJECT
 public:
  TDataDetailWindow(const TDataDetail& detail, QWidget* parent);
  bool ClearRequested() const;

 private:
  QCheckBox* clear_;
};

// "データの場所の設定": the server's data places, added, changed and removed.
class TDataPlaceWindow : public QDialog {
  Q_OBJECT
 public:
  explicit TDataPlaceWindow(QWidget* parent);

 private:
  void Reload();
  void Edit(bool add);
  void Remove();

  QTableWidget* table_;
  std::vector<TDataPlace> places_;
};

// Registers the dialog with the launcher under "QxDataSenkaku".
void RegisterDataSentakuBox();

}  // namespace rendo::selection
