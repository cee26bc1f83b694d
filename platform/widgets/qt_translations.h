#pragma once

namespace rendo {

// Qt's own texts (the file dialog, the standard buttons, the context menus) in Japanese, whatever the
// system's language: the translations Debian ships with qt6-translations-l10n, and Japanese as the
// default locale. False when the translation file could not be loaded (the texts stay English).
bool InstallJapaneseQtTranslations();

}  // namespace rendo
