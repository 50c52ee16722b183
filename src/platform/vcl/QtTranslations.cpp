/*
 * Loads Qt's Japanese texts and hands them to the application, or reports the failure and returns
 * false.
 */
#include "platform/vcl/QtTranslations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <memory>

namespace glyph {

bool installQtTranslations()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    // The unique_ptr still owns the translator here, so either failure deletes it on return.
    if (!translator->load(QStringLiteral("qtbase_ja"), folder)
        || !QCoreApplication::installTranslator(translator.get())) {
        std::fprintf(stderr,
                     "glyphbrowser: Qt's Japanese translations (qtbase_ja) were not found in %s; "
                     "standard dialogs stay in English (Debian package qt6-translations-l10n)\n",
                     QFile::encodeName(folder).constData());
        return false;
    }
    // installTranslator does not take ownership: without the release, the translator would be
    // destroyed on return.
    translator.release()->setParent(QCoreApplication::instance()); // the application owns it now
    return true;
}

} // namespace glyph
