#pragma once
// Keeps what the task list shows of each task's runs. While the service answers on its
// control socket, its own list is the truth for every task it runs (next run, last start,
// result, the running pid); the entries of log.xml that the log page holds tell the last
// start and result only without it, and for a task the service does not know yet. The log
// page's refresh timer drives both, so the task list and the log never disagree for long.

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
#include "resources/service_entry_results.h"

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
    // A log of a million entries is learnt in slices of this many, with the event loop
    // running between them, so the window never stalls on it.
    static constexpr std::size_t kLearnSlice = 50'000;

    TaskHealthMonitor(std::filesystem::path socket, const LogTableModel& log, QObject* parent = nullptr);

    // Asks the service for its task list; changed() follows with the answer. A request
    // still under way is not doubled.
    void refresh();
    Link link() const { return link_; }
    std::optional<TaskHealthLine> lineOf(const std::string& task) const;
    ServiceControlLink& control() const { return *control_; }
    // Slices of the log are still to be learnt.
    bool learning() const { return learnt_ < logSize(); }

signals:
    void changed();

private:
    void learnWholeLog();
    void learnSlice();
    std::size_t logSize() const;
    void takeAnswer(const ControlAnswer& answer);

    const LogTableModel& log_;
    ServiceControlLink* control_;
    // An entry's moment is its index in the log page's entries, whose time text it shows.
    BasicTaskHealth<std::size_t> fromLog_{ServiceEntryResults()};
    std::size_t learnt_ = 0;  // the entries before this one are in fromLog_
    bool sliceQueued_ = false;
    std::map<std::string, TaskStatus, std::less<>> fromService_;
    Link link_ = Link::NotRunning;
    bool asking_ = false;
};

}  // namespace plandrel
