#pragma once
// config.xml as parsed once per start or reload: the task list and the mail settings are
// both read from this one document, which lives only as long as the reading.

#include <filesystem>
#include <string_view>

#include "common/xml_document.h"

namespace plandrel {

struct ConfigDocument {
    std::filesystem::path file;
    xml::Document document;
    bool loaded = false;  // false: missing, unreadable or not well-formed

    static ConfigDocument Load(const std::filesystem::path& file) {
        ConfigDocument config{file, {}, false};
        config.loaded = config.document.load(file);
        return config;
    }
    // The same from the file's bytes, read by a caller that keeps them (to tell lines).
    static ConfigDocument Parse(const std::filesystem::path& file, std::string_view bytes) {
        ConfigDocument config{file, {}, false};
        config.loaded = config.document.loadXML(bytes);
        return config;
    }
};

}  // namespace plandrel
