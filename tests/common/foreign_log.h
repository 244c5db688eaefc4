#pragma once
// A log.xml as another program leaves it: an entry per line and a line break after
// "</log>", so that the service has to read it through before it appends.

#include <filesystem>
#include <fstream>
#include <string>

namespace plandrel::testing {

inline void WriteForeignLog(const std::filesystem::path& file, int entries) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "<log>\n";
    for (int i = 0; i < entries; ++i)
        out << "<entry><time>3.1.2027 10:00:00</time><source>Aufgabe " << i % 100
            << "</source><msg>Ausgeführt</msg></entry>\n";
    out << "</log>\n";
}

}  // namespace plandrel::testing
