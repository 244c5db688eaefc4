/*
 * Holds the settings being edited and assembles them into one config record for a save. Receiver
 * changes go through methods that alter the list first and signal afterwards, so a slot that reads
 * it back sees the new state.
 */
#include "config_app/settings/settings_model.h"

#include <algorithm>

namespace plandrel {

SettingsModel::SettingsModel(QObject* parent)
    : QObject(parent), tasks_(&ConfigTask::name, this), servers_(&ConfigMailServer::serverName, this) {
    front_.taskType = -1;  // the kind list starts without a choice
}

bool SettingsModel::hasReceiver(const std::string& address) const {
    return std::find(receivers_.begin(), receivers_.end(), address) != receivers_.end();
}

void SettingsModel::setReceivers(std::vector<std::string> receivers) {
    receivers_ = std::move(receivers);
    emit receiversChanged();
}

void SettingsModel::appendReceiver(std::string address) {
    receivers_.push_back(std::move(address));
    emit receiversChanged();
}

std::string SettingsModel::takeReceiver(int row) {
    // at() throws for a negative or too large row, before anything is erased or signalled.
    std::string taken = std::move(receivers_.at(static_cast<std::size_t>(row)));
    receivers_.erase(receivers_.begin() + row);
    emit receiversChanged();
    return taken;
}

ConfigModel SettingsModel::toConfig() const {
    ConfigModel model;
    // Copied whole first; the window fields set next must follow, or the copy would overwrite
    // them.
    model.front = front_;
    model.front.lastWin = "frmTaskList";
    model.front.tooltips = window_.ToolTipsEnabled;
    model.front.autoUpdate = window_.AutoUpdateEnabled;
    model.sender = sender;
    model.servers = servers_.records();
    model.receivers = receivers_;
    model.tasks = tasks_.records();
    return model;
}

}  // namespace plandrel
