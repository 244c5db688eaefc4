/*
 * Connects the service features to the main window: the returned factory builds the panel and, in
 * the same step, fills in two window commands that run later.
 */
#include "config_app/service_panel/service_features.h"

#include "config_app/service_account/service_account_window.h"
#include "config_app/service_panel/service_panel.h"
#include "config_app/widgets/user_dialogs.h"

namespace plandrel {

void ShowServiceAccountWindow(MainWindow& window, ServiceControlFunctions& functions,
                              const AccountChangeSetting& setting) {
    // Lives on the stack although window is its parent: it is destroyed on return, before window
    // could delete it.
    ServiceAccountWindow dialog(functions, setting, &window.hoverTips(), [&window] { window.setChangedStatus(); }, &window);
    window.dialogs().execDialog(dialog);
}

MainWindow::ServicePanelFactory ServiceFeatures(ServiceFeatureSetup& setup) {
    return [&setup](MainWindow& window) {
        auto panel = std::make_unique<ServicePanel>(window, setup.manager, setup.eventLog);
        // Moving panel out to the caller does not move the object, so this pointer holds while the
        // window keeps the panel.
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
