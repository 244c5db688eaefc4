#pragma once

namespace plandrel {

class MainWindow;

// Tells the user, once when the settings are loaded, that the service will refuse its
// settings because someone besides root and the service account can change them. A
// warning, not a refusal: the user may be just the one to correct it.
void WarnAboutUntrustedFiles(MainWindow& window);

}  // namespace plandrel
