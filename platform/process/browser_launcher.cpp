/*
 * Hands the page to xdg-open; true means that the opener was started, not that a page appeared.
 */
#include "platform/process/browser_launcher.h"

#include <QProcess>
#include <QString>

namespace plandrel {

bool DesktopBrowserLauncher::OpenPage(const std::string& url) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(url)},
                                   QString::fromStdString(workingDirectory_));
}

}  // namespace plandrel
