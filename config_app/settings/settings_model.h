#pragma once
// Everything a save writes, held as data while the user edits it: the task list, the mail
// settings, the editor's schedule switches and the window's own settings. The pages edit
// it (settings_binding.h) and show its lists; a save writes it as it stands, so a save
// never needs a page shown or a control read.

#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "common/config_model.h"
#include "config_app/settings/config_state.h"
#include "config_app/widgets/record_list_model.h"

namespace plandrel {

class SettingsModel : public QObject {
    Q_OBJECT
public:
    explicit SettingsModel(QObject* parent = nullptr);

    // The tasks in the order config.xml lists them; lstWatchTasks shows them.
    RecordListModel<ConfigTask>& tasks() { return tasks_; }
    // The servers in the order they are tried; lstServerList shows them. Their passwords are
    // kept in plain text only in memory; config.xml holds them enciphered.
    RecordListModel<ConfigMailServer>& servers() { return servers_; }

    // The editor's schedule switches and the alert mail texts. Its window fields (last page,
    // the two menu switches) are not used: window() holds those.
    ConfigFrontSettings& front() { return front_; }
    const ConfigFrontSettings& front() const { return front_; }
    ConfigState& window() { return window_; }
    const ConfigState& window() const { return window_; }

    std::string sender;

    // The alert mail receivers in list order; receiversChanged follows every change.
    const std::vector<std::string>& receivers() const { return receivers_; }
    bool hasReceiver(const std::string& address) const;
    void setReceivers(std::vector<std::string> receivers);
    void appendReceiver(std::string address);
    std::string takeReceiver(int row);

    // What a save writes. The file names the task page as the page to open with, whatever
    // page shows: quenrow's own saves have always done so, and only a file written
    // elsewhere names another page.
    ConfigModel toConfig() const;

signals:
    void receiversChanged();

private:
    RecordListModel<ConfigTask> tasks_;
    RecordListModel<ConfigMailServer> servers_;
    ConfigFrontSettings front_;
    ConfigState window_;
    std::vector<std::string> receivers_;
};

}  // namespace plandrel
