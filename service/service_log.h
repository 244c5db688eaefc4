#pragma once
// The service's log.xml writer: every entry goes to log.xml and, as one line "time
// source: message", to standard error, where systemd puts it into the journal and an
// administrator running the service by hand sees it at once.

#include <cstdio>
#include <filesystem>

#include "service/task_dispatcher.h"

namespace plandrel {

LogWriter MakeServiceLogWriter(std::filesystem::path programDirectory, std::FILE* mirror = stderr);

}  // namespace plandrel
