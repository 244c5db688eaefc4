#include <QApplication>

#include "common/program_dir.h"
#include "config_app/frm_main.h"
#include "config_app/qt_user_dialogs.h"
#include "config_app/service_features.h"
#include "config_app/update_endpoints.h"
#include "platform/app_event_log.h"
#include "platform/browser_launcher.h"
#include "platform/internet_connection.h"
#include "platform/systemd_service_manager.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quenrow"));
    const std::filesystem::path programDirectory = plandrel::ProgramDirectory();

    plandrel::QtUserDialogs dialogs;
    plandrel::SystemdServiceManager serviceManager;
    plandrel::JournalEventLog eventLog("quenrow");
    plandrel::DesktopBrowserLauncher browser(programDirectory.string());
    plandrel::ServiceFeatureSetup services{
        serviceManager, eventLog, {},
        {plandrel::BuiltInUpdateEndpoints(), programDirectory, &browser, plandrel::IsInternetConnected}};

    plandrel::FrmMain window(programDirectory, dialogs, plandrel::ServiceFeatures(services));
    window.Form_Load();
    window.show();
    return app.exec();
}
