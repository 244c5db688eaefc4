#include "platform/journal/task_output_journal.h"

#include <sys/uio.h>
#include <syslog.h>
#include <systemd/sd-journal.h>

#include <string>

namespace plandrel {

bool SendTaskOutputLine(std::string_view task, std::string_view line) {
    // Built as fields of their own, not through a format: the line is the program's text.
    const std::string message = "MESSAGE=" + std::string(line);
    const std::string field = "PLANDREL_TASK=" + std::string(task);
    const std::string priority = "PRIORITY=" + std::to_string(LOG_INFO);
    const std::string identifier = "SYSLOG_IDENTIFIER=zorbex";
    const iovec fields[] = {
        {const_cast<char*>(message.data()), message.size()},
        {const_cast<char*>(field.data()), field.size()},
        {const_cast<char*>(priority.data()), priority.size()},
        {const_cast<char*>(identifier.data()), identifier.size()},
    };
    return sd_journal_sendv(fields, 4) >= 0;
}

}  // namespace plandrel
