#pragma once
#include "config_app/main_window/main_window.h"
#include "config_app/update_check/update_window.h"
#include "platform/systemd/change_service_account.h"

namespace plandrel {

class AppEventLog;
class ServiceControlFunctions;
class SystemdServiceManager;

// The host's parts behind the service panel, the service account window and the
// update check. Must outlive the main window.
struct ServiceFeatureSetup {
    SystemdServiceManager& manager;
    AppEventLog& eventLog;
    AccountChangeSetting accountSetting;
    UpdateCheckSetup update;
};

// The main window's service panel. Building it also gives the window its commands
// for the service account window and the update check.
MainWindow::ServicePanelFactory ServiceFeatures(ServiceFeatureSetup& setup);

// The menu command "Dienst Einstellungen": a fresh account window, shown modally,
// discarded after.
void ShowServiceAccountWindow(MainWindow& window, ServiceControlFunctions& functions,
                              const AccountChangeSetting& setting);

}  // namespace plandrel
