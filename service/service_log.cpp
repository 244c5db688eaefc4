#include "service/service_log.h"

#include <QDateTime>

#include "common/xml_document.h"

namespace plandrel {

namespace {

// Interim log.xml append until common/event_log.h (WriteLog with its lock and repair)
// is in the tree: load, add one entry, save; a file that cannot be parsed starts afresh.
void AppendEntry(const std::filesystem::path& programDirectory, const std::string& time, const std::string& source,
                 const std::string& message) {
    const auto file = programDirectory / "log.xml";
    xml::Document document;
    auto entry = document.createElement("entry");
    for (const auto& [name, text] : {std::pair{"time", time}, std::pair{"source", source}, std::pair{"msg", message}})
        entry.appendChild(document.createElement(name)).setText(text);
    if (document.load(file)) {
        document.documentElement().appendChild(entry);
    } else {
        document.appendChild(document.createElement("log"));
        document.selectSingleNode("/log").appendChild(entry);
    }
    document.saveAtomically(file);
}

}  // namespace

LogWriter MakeServiceLogWriter(std::filesystem::path programDirectory, std::FILE* mirror) {
    return [programDirectory = std::move(programDirectory), mirror](const std::string& source,
                                                                     const std::string& message) {
        const auto time = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")).toStdString();
        AppendEntry(programDirectory, time, source, message);
        if (!mirror) return;
        std::fprintf(mirror, "%s %s: %s\n", time.c_str(), source.c_str(), message.c_str());
        std::fflush(mirror);
    };
}

}  // namespace plandrel
