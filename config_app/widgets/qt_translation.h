#pragma once
class QCoreApplication;
class QTranslator;

namespace plandrel {

// Qt's own texts (the standard buttons "&Ja", "&Nein", "Abbrechen", the file dialog) in
// German like every text of the program, from Qt's German catalog as the system installs
// it. The installed translator (owned by `app`), or nullptr when the catalog is not
// there; Qt then speaks English.
QTranslator* InstallGermanQtTexts(QCoreApplication& app);

}  // namespace plandrel
