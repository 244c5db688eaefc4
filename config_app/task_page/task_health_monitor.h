#pragma once
// Keeps what the task list shows of each task's last run. While the service answers on its
// control socket, its own list is the truth (it also knows the running pid); otherwise, and
// for tasks that have not run since the service started, the entries of log.xml that the
// log page holds tell the last start and result. The log page's
// refresh timer drives both, so the task list and the log never disagree for long.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <QObject>

#include "common/control_protocol.h"
#include "common/task_health.h"
#include "config_app/task_page/task_health_line.h"

namespace plandrel {

class LogTableModel;
class ServiceControlLink;
struct ControlAnswer;

class TaskHealthMonitor : public QObject {
    Q_OBJECT
public:
    enum class Link {
        NotRunning,  // no service listens (or it did not answer)
        NotAllowed,  // a service listens but does not take orders from this user
        Connected,
    };
    static constexpr std::chrono::milliseconds kListLimit{3000};

    TaskHealthMonitor(std::filesystem::path socket, const LogTableModel& log, QObject* parent = nullptr);

    // Asks the service for its task list; changed() follows with the answer. A request
    // still under way is not doubled.
    void refresh();
    Link link() const { return link_; }
    std::optional<TaskHealthLine> lineOf(const std::string& task) const;
    ServiceControlLink& control() const { return *control_; }

signals:
    void changed();

private:
    void learnWholeLog();
    void learnAppended(std::size_t count);
    void takeAnswer(const ControlAnswer& answer);

    const LogTableModel& log_;
    ServiceControlLink* control_;
    // An entry's moment is its index in the log page's entries, whose time text it shows.
    BasicTaskHealth<std::size_t> fromLog_;
    std::map<std::string, TaskStatus, std::less<>> fromService_;
    Link link_ = Link::NotRunning;
    bool asking_ = false;
};

}  // namespace plandrel
