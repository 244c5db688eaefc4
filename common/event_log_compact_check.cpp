#include "common/event_log_compact_check.h"

#include <cerrno>
#include <string>
#include <string_view>

#include <unistd.h>

#include "common/event_log_markup.h"
#include "common/xml_document.h"

namespace plandrel {

namespace {

constexpr std::string_view kLogStart = "<log>";
constexpr std::string_view kEntryStart = "<entry>";
// An entry longer than this is no entry of ours: the caller loads the file instead.
constexpr std::size_t kLongestEntry = std::size_t{16} << 20;

class Window {
public:
    explicit Window(int fd) : fd_(fd) {}

    // Reads on until the window holds at least `want` bytes; false at the file's end.
    bool fill(std::size_t want) {
        while (bytes_.size() < want && !atEnd_) {
            char buffer[1 << 16];
            const ssize_t got = ::pread(fd_, buffer, sizeof buffer, offset_);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                atEnd_ = true;
                readFailed_ = got < 0;
                break;
            }
            offset_ += got;
            bytes_.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes_.size() >= want;
    }
    bool readFailed() const { return readFailed_; }
    std::string& bytes() { return bytes_; }

private:
    int fd_;
    off_t offset_ = 0;
    bool atEnd_ = false;
    bool readFailed_ = false;
    std::string bytes_;
};

// The entry as saving would write it again, byte for byte.
bool SavesUnchanged(std::string_view entry) {
    xml::Document document;
    return document.loadXML(entry) && document.xml(xml::Layout::Compact) == entry;
}

}  // namespace

bool IsCompactLog(int fd) {
    Window window(fd);
    std::string& bytes = window.bytes();
    if (!window.fill(kLogStart.size()) || !bytes.starts_with(kLogStart)) return false;
    bytes.erase(0, kLogStart.size());
    while (true) {
        window.fill(kEntryEnd.size());
        if (bytes.starts_with(kLogEnd)) {
            // Nothing may follow the closing tag.
            return !window.fill(kLogEnd.size() + 1) && !window.readFailed() && bytes.size() == kLogEnd.size();
        }
        if (!bytes.starts_with(kEntryStart)) return false;
        std::size_t searchFrom = kEntryStart.size();
        std::size_t end;
        while ((end = bytes.find(kEntryEnd, searchFrom)) == std::string::npos) {
            if (bytes.size() > kLongestEntry) return false;
            searchFrom = bytes.size() - (kEntryEnd.size() - 1);
            if (!window.fill(bytes.size() + 1)) return false;
        }
        const std::size_t entryLength = end + kEntryEnd.size();
        if (!SavesUnchanged(std::string_view(bytes).substr(0, entryLength))) return false;
        bytes.erase(0, entryLength);
    }
}

}  // namespace plandrel
