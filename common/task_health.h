#pragma once
// What is known of each task's last run, learnt from the entries written to log.xml: the
// last "Ausgeführt" is the last start, the last entry about the task that is not a note
// (overlap skip, catch-up) is the last result. The configuration program reads it from
// log.xml when no service answers; the service itself knows its outcomes as data and
// never reads its own entries back.

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/control_protocol.h"

namespace plandrel {

// The service's entry texts that tell a result, and the words a result is shown in, as the
// service's table has them (resources/service_entry_results.h gives them): common/ sits below
// that table.
struct EntryTexts {
    std::string executed, stillRunning, caughtUp, exitStatus, signal;
    std::string startedWords, statusWords, signalWords;
};

// Looked up once: a log of many thousand entries is read through here.
class EntryResults {
public:
    explicit EntryResults(EntryTexts texts) : texts_(std::move(texts)) {}

    // The result an entry `message` stands for: "started", "status N", "signal SIGNAME" or
    // the first line of a failure text; nothing for entries that are no result.
    std::optional<std::string> of(std::string_view message) const;
    bool isStart(std::string_view message) const { return message == texts_.executed; }
    // A result in the words the command line and the task list show ("gestartet",
    // "Status 3", "Signal SIGKILL", a failure text as it is); "-" for none.
    std::string words(const std::optional<std::string>& result) const;

private:
    EntryTexts texts_;
};

// `When` is how the keeper names the moment of an entry: the service its clock, the
// configuration program the entry's place in the log it holds (the time text stays there).
template <class When>
struct BasicTaskHealthRecord {
    std::optional<When> lastStart;
    std::optional<std::string> lastResult;
};

template <class When>
class BasicTaskHealth {
public:
    using Record = BasicTaskHealthRecord<When>;

    explicit BasicTaskHealth(const EntryResults& results) : results_(&results) {}

    // Entries must come in the order they were written.
    void Note(std::string_view source, std::string_view message, When when) {
        const EntryResults& results = *results_;
        // Most entries of a long log are starts: those cost no text work.
        if (results.isStart(message)) {
            Record& record = recordOf(source);
            record.lastStart = when;
            if (!record.lastResult || *record.lastResult != kStartedResult) record.lastResult = std::string(kStartedResult);
            return;
        }
        if (auto result = results.of(message)) recordOf(source).lastResult = std::move(result);
    }
    const Record* Find(std::string_view task) const {
        const auto found = records_.find(task);
        return found == records_.end() ? nullptr : &found->second;
    }
    void Clear() { records_.clear(); }

private:
    Record& recordOf(std::string_view source) {
        auto found = records_.find(source);
        if (found == records_.end()) found = records_.emplace(std::string(source), Record{}).first;
        return found->second;
    }

    // Looked up by the views of a log's texts without copying them.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    const EntryResults* results_;
    std::unordered_map<std::string, Record, Hash, std::equal_to<>> records_;
};

using TaskHealthRecord = BasicTaskHealthRecord<std::time_t>;
using TaskHealth = BasicTaskHealth<std::time_t>;

}  // namespace plandrel
