/*
 * Connects the service panel, account window and update check to the main window. The returned
 * factory builds the panel and fills two window commands, which use the setup and the panel when
 * they are run later.
 */
#include "config_app/service_features.h"

#include "config_app/frm_change_user.h"
#include "config_app/service_panel.h"
#include "config_app/user_dialogs.h"

namespace plandrel {

void ShowServiceAccountWindow(FrmMain& window, ServiceControlFunctions& functions,
                              const AccountChangeSetting& setting) {
    // The callback may hold the window by reference, as the dialog lives only for this call.
    FrmChangeUser dialog(functions, setting, &window.hoverTips(), [&window] { window.SetChangedStatus(); }, &window);
    window.dialogs().execDialog(dialog);
}

FrmMain::ServicePanelFactory ServiceFeatures(ServiceFeatureSetup& setup) {
    return [&setup](FrmMain& window) {
        auto panel = std::make_unique<ServicePanel>(window, setup.manager, setup.eventLog);
        // Returning the unique_ptr moves ownership but not the panel, so this pointer stays valid
        // while the panel exists.
        ServicePanel* operations = panel.get();
        window.commands().showServiceAccount = [&window, &setup, operations] {
            ShowServiceAccountWindow(window, operations->functions(), setup.accountSetting);
        };
        window.commands().checkForUpdate = [&window, &setup] {
            CheckForUpdate(setup.update, window.dialogs(), window.state().QuietUpdateCheck, &window);
        };
        return panel;
    };
}

}  // namespace plandrel
