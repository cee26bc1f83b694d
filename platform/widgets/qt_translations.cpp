/*
 * Switches Qt's own texts to Japanese. InstallJapaneseQtTranslations sets the default locale and
 * installs the qtbase_ja catalogue; ShowFilesInJapanese turns a file dialog into Qt's own, gives
 * it a proxy model that rewrites the type and date columns, then widens those columns to fit.
 */
#include "platform/widgets/qt_translations.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace rendo {

bool InstallJapaneseQtTranslations() {
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  // Static so it outlives the call, since installTranslator keeps only a pointer; the file is
  // loaded once however often this runs.
  static QTranslator translator;
  static const bool loaded =
      translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  return loaded && QCoreApplication::installTranslator(&translator);
}

namespace {

// The file list's type and modified date in Japanese; the rest as the file system model gives it.
class JapaneseFileList : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  static constexpr int kTypeColumn = 2, kDateColumn = 3;
  static QString DateFormat() { return QStringLiteral("yyyy/MM/dd HH:mm"); }

  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    // Only display text of columns 2 and 3 is rewritten; other roles and columns, or a source that
    // is not a QFileSystemModel, pass through.
    if (role != Qt::DisplayRole || !files || (index.column() != kTypeColumn && index.column() != kDateColumn))
      return QIdentityProxyModel::data(index, role);
    QFileInfo info = files->fileInfo(mapToSource(index));
    if (index.column() == kDateColumn) return info.lastModified().toString(DateFormat());
    if (info.isDir()) return QStringLiteral("フォルダー");
    // report.xml gives XML ファイル; a name without suffix gives ファイル.
    return info.suffix().isEmpty() ? QStringLiteral("ファイル") : info.suffix().toUpper() + QStringLiteral(" ファイル");
  }
};

}  // namespace

void ShowFilesInJapanese(QFileDialog& dialog) {
  // The proxy model takes effect only in Qt's own dialog, so the native one is turned off first.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setProxyModel(new JapaneseFileList(&dialog));
  // The type and the date stand whole in their columns.
  if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    const QFontMetrics metrics = view->fontMetrics();
    // Each width is its sample text's advance plus 24 pixels; when the tree view is not found the
    // widths stay as they were.
    view->header()->resizeSection(JapaneseFileList::kTypeColumn, metrics.horizontalAdvance(QStringLiteral("XML ファイル")) + 24);
    view->header()->resizeSection(JapaneseFileList::kDateColumn, metrics.horizontalAdvance(QStringLiteral("0000/00/00 00:00")) + 24);
  }
}

}  // namespace rendo
