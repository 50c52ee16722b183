#pragma once
// Qt's own texts (the standard dialogs' titles, labels, questions and buttons) in Japanese, as the
// rest of the program: Qt's translations qtbase_ja, from Qt's translations folder (Debian
// qt6-translations-l10n).

namespace glyph {

// Installs the translations into the running application, which owns them from then on; call it
// before any window is built (widgets take their texts when they are made). Returns false, and
// says so on standard error, when they cannot be found: Qt's texts then stay in English.
bool installQtTranslations();

} // namespace glyph
