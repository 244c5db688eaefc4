#include <QApplication>

#include "common/program_dir.h"
#include "config_app/main_window/main_window.h"
#include "config_app/widgets/qt_translation.h"
#include "config_app/widgets/qt_user_dialogs.h"
#include "config_app/service_panel/service_features.h"
#include "config_app/update_check/update_endpoints.h"
#include "platform/journal/app_event_log.h"
#include "platform/process/browser_launcher.h"
#include "platform/network/internet_connection.h"
#include "platform/systemd/package_unit_lines.h"
#include "platform/systemd/systemd_service_manager.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quenrow"));
    plandrel::InstallGermanQtTexts(app);
    const std::filesystem::path programDirectory = plandrel::ProgramDirectory();

    plandrel::QtUserDialogs dialogs;
    plandrel::SystemdServiceManager serviceManager;
    plandrel::JournalEventLog eventLog("quenrow");
    plandrel::DesktopBrowserLauncher browser(programDirectory.string());
    plandrel::ServiceFeatureSetup services{
        serviceManager, eventLog, {},
        {plandrel::BuiltInUpdateEndpoints(), programDirectory, &browser, plandrel::IsInternetConnected}};
    services.accountSetting.folders = plandrel::AccountServiceFolders(programDirectory);

    plandrel::MainWindow window(programDirectory, dialogs, plandrel::ServiceFeatures(services));
    window.startUp();
    window.show();
    return app.exec();
}
