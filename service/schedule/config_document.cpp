#include "service/schedule/config_document.h"

#include <string>

namespace plandrel {

ConfigDocument ConfigDocument::Load(const std::filesystem::path& file) {
    ConfigDocument config{file, {}, false, std::nullopt};
    std::string rest;
    config.streamedTasks = StreamTaskElements(file, rest);
    if (config.streamedTasks) {
        config.loaded = config.document.loadXML(rest);
        if (config.loaded) return config;
        config.streamedTasks.reset();
    }
    // Not streamed: the tree decides, with its reason when the file cannot be read.
    config.loaded = config.document.load(file);
    return config;
}

}  // namespace plandrel
