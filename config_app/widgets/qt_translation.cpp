/*
 * Loads Qt's German base catalog from Qt's translation directory and installs it; a translator
 * that fails either step is deleted at once instead of staying with the application.
 */
#include "config_app/widgets/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace plandrel {

QTranslator* InstallGermanQtTexts(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace plandrel
