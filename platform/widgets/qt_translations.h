#pragma once

class QFileDialog;

namespace rendo {

// Qt's own texts (the file dialog, the standard buttons, the context menus) in Japanese, whatever the
// system's language: the translations Debian ships with qt6-translations-l10n, and Japanese as the
// default locale. False when the translation file could not be loaded (the texts stay English).
bool InstallJapaneseQtTranslations();

// Qt's own file dialog (not the desktop's) with its list's type and date columns in Japanese: 「フォルダー」,
// 「XML ファイル」 and "yyyy/MM/dd HH:mm" (the toolkit takes them from the system's language). Before
// the dialog is shown.
void ShowFilesInJapanese(QFileDialog& dialog);

}  // namespace rendo
