/*
 * Adapts the event log functions to the page's LogSource interface. A full reading tries the
 * streaming pass first and falls back to ReadLog, while appended entries come from ReadLogSince;
 * ToPageReading converts what these two return. The source keeps no data between calls.
 */
#include "config_app/log_page/event_log_source.h"

#include "common/event_log.h"
#include "config_app/log_page/compact_log_reader.h"

namespace plandrel {

namespace {

LogReading ToPageReading(EventLogReading reading) {
    LogReading result;
    switch (reading.status) {
        case EventLogReadStatus::Read: result.outcome = LogReadOutcome::Read; break;
        case EventLogReadStatus::Unparsable: result.outcome = LogReadOutcome::Unparsable; break;
        // A log without entries and one with an incomplete entry give the page the same outcome.
        case EventLogReadStatus::NoEntries:
        case EventLogReadStatus::EntryIncomplete: result.outcome = LogReadOutcome::Invalid; break;
    }
    result.entries = CompactLog(reading.entries);
    result.error = std::move(reading.error);
    result.endOffset = reading.endOffset;
    return result;
}

class EventLogSource final : public LogSource {
public:
    LogReading readAll(const std::filesystem::path& file) override {
        // Any value is final, even the default reading of a busy log; only nullopt leads to
        // ReadLog.
        if (std::optional<LogReading> quick = ReadCompactLog(file)) return std::move(*quick);
        return ToPageReading(ReadLog(file));
    }

    std::optional<LogReading> readAppended(const std::filesystem::path& file, std::uint64_t offset) override {
        std::optional<EventLogReading> tail = ReadLogSince(file, offset);
        if (!tail) return std::nullopt;
        return ToPageReading(std::move(*tail));
    }

    std::optional<std::string> reset(const std::filesystem::path& file) override {
        const Result<EventLogWritten> result = ResetLog(file);
        // The sense turns round here: Result is true on success, while the page expects nullopt
        // then and the error text otherwise.
        if (result) return std::nullopt;
        return result.error();
    }
};

}  // namespace

std::unique_ptr<LogSource> MakeEventLogSource() { return std::make_unique<EventLogSource>(); }

}  // namespace plandrel
