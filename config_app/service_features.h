#pragma once
#include "config_app/frm_main.h"
#include "config_app/frm_update.h"
#include "platform/change_service_account.h"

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
FrmMain::ServicePanelFactory ServiceFeatures(ServiceFeatureSetup& setup);

// The menu command "Dienst Einstellungen": a fresh account window, shown modally,
// discarded after.
void ShowServiceAccountWindow(FrmMain& window, ServiceControlFunctions& functions,
                              const AccountChangeSetting& setting);

}  // namespace plandrel
