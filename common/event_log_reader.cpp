/*
 * Reads the log into entry structs, either whole or from a remembered position on. Both ways go
 * through Open, which tries for the shared lock and measures the file, then ReadRange, a pugixml
 * parse inside the fetched buffer, and TakeEntries, which fills the result or reports the first
 * incomplete entry. The endOffset of a successful reading is the starting point for the next
 * incremental one; when that returns nothing, the caller has to read the whole file again.
 */
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "common/event_log.h"
#include "common/event_log_lock.h"
#include "common/event_log_markup.h"
#include "common/shared_text.h"
#include "common/string_table.h"

namespace plandrel {

namespace {

// Same options as the XML access layer, so the reader sees what the writer meant.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;
// A reader waits for an append or reset only briefly; the next refresh looks again.
constexpr std::chrono::milliseconds kReadLockPatience{2000};

// All text below the element in document order (an element's text in the DOM sense).
std::string TextOf(pugi::xml_node element) {
    const pugi::xml_node first = element.first_child();
    if (!first) return {};
    // Shortcut for a single text node; the walk below handles mixed content.
    if (!first.next_sibling() && first.type() == pugi::node_pcdata) return first.value();
    std::string text;
    // Walks the subtree without recursion: down to the first child, otherwise up until a node has
    // a next sibling. `<msg>a<b>c</b>d</msg>` gives "acd".
    for (pugi::xml_node node = first; node;) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling() && node != element) node = node.parent();
        // The element can have siblings of its own; stopping here keeps their text out.
        if (!node || node == element) break;
        node = node.next_sibling();
    }
    return text;
}

pugi::xml_node FirstChildElement(pugi::xml_node parent, const char* name) {
    for (pugi::xml_node child = parent.child(name); child; child = child.next_sibling(name))
        if (child.type() == pugi::node_element) return child;
    return {};
}

// Takes the entries among `nodes` (children of the root, or of a fragment) in order.
// `numberBefore` counts the entries that precede them in the file, for the message.
void TakeEntries(pugi::xml_node parent, std::size_t numberBefore, EventLogReading& reading) {
    for (pugi::xml_node entry = parent.child("entry"); entry; entry = entry.next_sibling("entry")) {
        EventLogEntry taken;
        std::string* texts[] = {&taken.time, &taken.source, &taken.msg};
        const char* names[] = {"time", "source", "msg"};
        for (int i = 0; i < 3; ++i) {
            const pugi::xml_node child = FirstChildElement(entry, names[i]);
            if (!child) {
                reading.status = EventLogReadStatus::EntryIncomplete;
                // The number counts from 1: with two entries taken, the faulty one is reported as
                // 3. It uses entries.size(), so the message must be built before the list is
                // cleared.
                reading.error = FillPlaceholders(
                    SharedStrings().text(SharedText::LogEntryIncomplete),
                    {std::to_string(numberBefore + reading.entries.size() + 1), names[i]});
                // All or nothing: one incomplete entry discards those already taken.
                reading.entries.clear();
                return;
            }
            *texts[i] = TextOf(child);
        }
        reading.entries.push_back(std::move(taken));
    }
    reading.status = EventLogReadStatus::Read;
}

bool ReadRange(int fd, std::uint64_t from, std::uint64_t to, std::string& out) {
    out.resize(to - from);
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::pread(fd, out.data() + done, out.size() - done,
                                    static_cast<off_t>(from + done));
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes means the file is now shorter than when it was measured, which counts as
        // failure.
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The open file and its size, under the shared lock when the lock can be had at all: a
// program that may not create the lock file still reads.
struct OpenLog {
    std::optional<EventLogLock> lock;
    int fd = -1;
    std::uint64_t size = 0;
    // This body runs before the members are destroyed, so the log is closed before the lock is
    // released.
    ~OpenLog() {
        if (fd >= 0) ::close(fd);
    }
};

bool Open(const std::filesystem::path& logFile, OpenLog& log) {
    bool busy = false;
    log.lock = EventLogLock::Acquire(logFile, EventLogLock::Mode::Shared, kReadLockPatience, nullptr, &busy);
    // Only a lock held by someone else stops the reading; if the lock file cannot be opened, it
    // goes on without a lock.
    if (!log.lock && busy) return false;
    log.fd = ::open(logFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat status {};
    if (log.fd < 0 || ::fstat(log.fd, &status) != 0) return false;
    log.size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

}  // namespace

EventLogReading ReadLog(const std::filesystem::path& logFile) {
    EventLogReading reading;
    OpenLog log;
    std::string bytes;
    if (!Open(logFile, log) || !ReadRange(log.fd, 0, log.size, bytes)) return reading;
    // Determined before parsing, because the in-place parse overwrites the buffer. A file of 100
    // bytes ending in the closing tag gives 94.
    const std::uint64_t endOffset =
        std::string_view(bytes).ends_with(kLogEnd) ? bytes.size() - kLogEnd.size() : 0;

    pugi::xml_document document;
    if (!document.load_buffer_inplace(bytes.data(), bytes.size(), kParseOptions)) return reading;
    int roots = 0;
    for (pugi::xml_node child : document.children()) roots += child.type() == pugi::node_element;
    // pugixml accepts several top-level elements, which well-formed XML does not allow.
    if (roots != 1) return reading;

    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "log" || !root.child("entry")) {
        reading.status = EventLogReadStatus::NoEntries;
        reading.error = SharedStrings().text(SharedText::LogWithoutEntries);
        return reading;
    }
    TakeEntries(root, 0, reading);
    // Otherwise endOffset stays 0, which ReadLogSince refuses, so the next reading is a whole one
    // again.
    if (reading.status == EventLogReadStatus::Read) reading.endOffset = endOffset;
    return reading;
}

std::optional<EventLogReading> ReadLogSince(const std::filesystem::path& logFile,
                                            std::uint64_t endOffset) {
    // Also keeps the subtraction below from wrapping around.
    if (endOffset < kEntryEnd.size()) return std::nullopt;
    OpenLog log;
    if (!Open(logFile, log) || log.size < endOffset + kLogEnd.size()) return std::nullopt;
    // Starts eight bytes early to see whether an entry still ends exactly there. With endOffset 94
    // and a file grown to 150 bytes, 64 bytes are read from 86 on; without the two tags, 50 are
    // new.
    const std::uint64_t from = endOffset - kEntryEnd.size();
    std::string bytes;
    if (!ReadRange(log.fd, from, log.size, bytes)) return std::nullopt;
    std::string_view view(bytes);
    if (!view.starts_with(kEntryEnd) || !view.ends_with(kLogEnd)) return std::nullopt;

    EventLogReading reading;
    reading.status = EventLogReadStatus::Read;
    reading.endOffset = log.size - kLogEnd.size();
    const std::size_t fragmentSize = bytes.size() - kEntryEnd.size() - kLogEnd.size();
    // Nothing was appended: a successful reading without entries.
    if (fragmentSize == 0) return reading;

    pugi::xml_document fragment;
    if (!fragment.load_buffer_inplace(bytes.data() + kEntryEnd.size(), fragmentSize,
                                      kParseOptions | pugi::parse_fragment))
        return std::nullopt;
    // Anything but entries at the top level, such as loose text, sends the caller back to a whole
    // reading.
    for (pugi::xml_node node : fragment.children())
        if (node.type() != pugi::node_element || std::string_view(node.name()) != "entry")
            return std::nullopt;
    TakeEntries(fragment, 0, reading);
    if (reading.status != EventLogReadStatus::Read) reading.endOffset = 0;
    return reading;
}

}  // namespace plandrel
