/*
 * Maps a stored task type to its display word through a table indexed by the type, so the table's
 * order must follow the TaskType values.
 */
#include "common/task_kind_text.h"

namespace plandrel {

std::string TaskKindText(int type, const StringTable<SharedText>& texts) {
    // The position is the stored task type.
    constexpr SharedText kKinds[] = {SharedText::StandardTask,     SharedText::LogoffTask,
                                     SharedText::RebootTask,       SharedText::PowerOffTask,
                                     SharedText::RemoteRebootTask, SharedText::RemoteShutdownTask,
                                     SharedText::SendLogFileTask};
    // Both ends are tested before indexing, as the number may be one the table does not cover: 7
    // gives "7" and -1 gives "-1".
    if (type < 0 || type >= static_cast<int>(std::size(kKinds))) return std::to_string(type);
    return texts.text(kKinds[type]);
}

}  // namespace plandrel
