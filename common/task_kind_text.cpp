#include "common/task_kind_text.h"

#include "resources/config_text.h"

namespace plandrel {

std::string TaskKindText(int type, const StringTable<ConfigText>& texts) {
    // The position is the stored task type.
    constexpr ConfigText kKinds[] = {ConfigText::StandardTask,     ConfigText::LogoffTask,
                                     ConfigText::RebootTask,       ConfigText::PowerOffTask,
                                     ConfigText::RemoteRebootTask, ConfigText::RemoteShutdownTask,
                                     ConfigText::SendLogFileTask};
    if (type < 0 || type >= static_cast<int>(std::size(kKinds))) return std::to_string(type);
    return texts.text(kKinds[type]);
}

}  // namespace plandrel
