#pragma once
// config.xml as read once per start or reload: the task list and the mail settings are
// both read from this one reading, which lives only as long as the reading.

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/config_reader.h"
#include "common/xml_document.h"

namespace plandrel {

struct ConfigDocument {
    std::filesystem::path file;
    // The whole file, or, when its task list was read as the file streamed by, the file
    // without its task elements.
    xml::Document document;
    bool loaded = false;  // false: missing, unreadable or not well-formed
    // The task list read while streaming, by the service's strict policy; nothing when the
    // tasks are in `document`. The first reading of the task list takes it.
    mutable std::optional<TaskElementsRead> streamedTasks;

    // Streams the file: a task list of any length costs its records, not a tree.
    static ConfigDocument Load(const std::filesystem::path& file);
    // The whole tree from the file's bytes, read by a caller that keeps them (to tell lines).
    static ConfigDocument Parse(const std::filesystem::path& file, std::string_view bytes) {
        ConfigDocument config{file, {}, false, std::nullopt};
        config.loaded = config.document.loadXML(bytes);
        return config;
    }
};

}  // namespace plandrel
