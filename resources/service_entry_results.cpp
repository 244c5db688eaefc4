/*
 * Builds, from the service's own text table, the one EntryResults object through which log
 * messages are read back as results and results are put into words.
 */
#include "resources/service_entry_results.h"

#include "common/string_table.h"
#include "resources/service_text.h"

namespace plandrel {

const EntryResults& ServiceEntryResults() {
    // Initialised on the first call, even if several threads arrive together; later calls return
    // the same object, so the reference stays valid.
    static const EntryResults results = [] {
        const auto& strings = ServiceStrings();
        return EntryResults({.executed = strings.text(ServiceText::Executed),
                             .stillRunning = strings.text(ServiceText::TaskStillRunning),
                             .caughtUp = strings.text(ServiceText::MissedStartCaughtUp),
                             .exitStatus = strings.text(ServiceText::TaskExitedWithStatus),
                             .signal = strings.text(ServiceText::TaskKilledBySignal),
                             .startedWords = strings.text(ServiceText::ResultStarted),
                             .statusWords = strings.text(ServiceText::ResultStatus),
                             .signalWords = strings.text(ServiceText::ResultSignal)});
    }();
    return results;
}

}  // namespace plandrel
