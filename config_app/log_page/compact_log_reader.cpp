/*
 * Reads the log under a shared lock, chunk by chunk, and turns its entries into a CompactLog. In
 * each round ReadCompactLog adds a chunk to the window, Pass::take consumes complete pieces from
 * its front, and the unfinished rest stays for the next round. ParseEntry finds the raw texts of
 * an entry; takeEntry decodes them where needed and appends them. Input that is merely cut short
 * waits for more bytes until the file ends, while input of another form ends the pass with
 * nullopt.
 */
#include "config_app/log_page/compact_log_reader.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/event_log_lock.h"
#include "common/unique_fd.h"

namespace plandrel {

namespace {

constexpr std::size_t kChunkBytes = 4u << 20;
constexpr std::chrono::milliseconds kLockPatience{2000};
// The order is that of CompactLog::append, and the index into it is also the index into raw, seen
// and decoded_.
constexpr std::array<std::string_view, 3> kFieldNames = {"time", "source", "msg"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// starts_with for the few short tags, without a library call per tag: the pass does this
// a dozen times per entry.
bool Starts(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (text[i] != prefix[i]) return false;
    return true;
}

// Which of time, source, msg a tag name starting at `name` is; 3 for none.
std::size_t FieldAt(std::string_view name) {
    // The names differ in their first letter, so at most one is compared in full. Only the
    // beginning is checked: "timer" gives 0 too, and ParseEntry turns it down by what follows the
    // name.
    if (name.empty()) return 3;
    const std::size_t field = name[0] == 't' ? 0 : name[0] == 's' ? 1 : name[0] == 'm' ? 2 : 3;
    return field < 3 && Starts(name, kFieldNames[field]) ? field : 3;
}

// Adds one code point as one to four bytes: 0xE9 takes the second branch and becomes C3 A9. The
// caller has to keep the code within 0x10FFFF.
void AppendUtf8(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The text of an element with its references resolved; false for anything the quick pass
// leaves to the full reader (markup inside, a CR that XML would fold, an unknown entity).
bool DecodeText(std::string_view raw, std::string& out) {
    out.clear();
    std::size_t pos = 0;
    while (pos < raw.size()) {
        const std::size_t special = raw.find_first_of("&<\r", pos);
        if (special == std::string_view::npos) {
            out.append(raw.substr(pos));
            break;
        }
        if (raw[special] != '&') return false;
        out.append(raw.substr(pos, special - pos));
        const std::size_t semicolon = raw.find(';', special);
        if (semicolon == std::string_view::npos) return false;
        const std::string_view name = raw.substr(special + 1, semicolon - special - 1);
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string digits(name.substr(hex ? 2 : 1));
            // At most eight digits keep strtoul from overflowing: even FFFFFFFF fits into 32 bits
            // and then fails the range check.
            if (digits.empty() || digits.size() > 8) return false;
            char* end = nullptr;
            const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            // strtoul stops at the first character that is no digit of the base, so &#12a; leaves
            // end at the a and is refused.
            if (*end != '\0' || code == 0 || code > 0x10FFFF) return false;
            AppendUtf8(static_cast<std::uint32_t>(code), out);
        } else {
            return false;
        }
        pos = semicolon + 1;
    }
    return true;
}

// NeedMore means the window may just have cut the entry off; Foreign means the quick pass cannot
// take it, however many bytes follow.
enum class EntryParse { Taken, NeedMore, Foreign };

// The raw texts of time, source and msg of the entry whose children start `body`, up to
// and including its </entry>; `length` is what the entry took. One look at each byte:
// the texts end at their '<', which is also where the markup goes on.
EntryParse ParseEntry(std::string_view body, std::array<std::string_view, 3>& raw, std::size_t& length) {
    constexpr std::string_view kEnd = "</entry>";
    std::array<bool, 3> seen{};
    std::size_t pos = 0;
    for (;;) {
        while (pos < body.size() && IsBlank(body[pos])) ++pos;
        const std::string_view rest = body.substr(pos);
        // With fewer bytes than </entry> has, the entry cannot be complete. The nine bytes also
        // keep the accesses below in range: the longest tag start, <source, takes seven.
        if (rest.size() < kEnd.size()) return EntryParse::NeedMore;
        if (rest[0] != '<') return EntryParse::Foreign;
        if (Starts(rest, kEnd)) {
            length = pos + kEnd.size();
            return seen[0] && seen[1] && seen[2] ? EntryParse::Taken : EntryParse::Foreign;
        }
        const std::size_t field = FieldAt(rest.substr(1));
        // The three fields may come in any order, but a second one of the same name makes the
        // entry foreign.
        if (field == kFieldNames.size() || seen[field]) return EntryParse::Foreign;
        const std::string_view name = kFieldNames[field];
        const std::string_view after = rest.substr(1 + name.size());
        std::size_t consumed = 1 + name.size();
        if (Starts(after, "/>") || Starts(after, " />")) {
            raw[field] = {};
            consumed += Starts(after, "/>") ? 2 : 3;
        } else if (Starts(after, ">")) {
            // Starts at 1 to step over the '>'. In >abc</time> the next '<' is at 4, so the text
            // is the three bytes from 1.
            const std::size_t textEnd = after.find('<', 1);
            if (textEnd == std::string_view::npos) return EntryParse::NeedMore;
            const std::string_view close = after.substr(textEnd);
            // The closing tag is "</", the name and ">"; all of it has to be in the window before
            // close is indexed.
            if (close.size() < name.size() + 3) return EntryParse::NeedMore;
            if (close[1] != '/' || !Starts(close.substr(2), name) || close[2 + name.size()] != '>')
                return EntryParse::Foreign;
            raw[field] = after.substr(1, textEnd - 1);
            // For <time>abc</time>, the 5 bytes of "<time" plus 4 + 2 + 4 + 1 make 16, the whole
            // element.
            consumed += textEnd + 2 + name.size() + 1;
        } else {
            // Two bytes may still grow into " />"; with three or more, none of the accepted
            // endings is possible.
            return after.size() < 3 ? EntryParse::NeedMore : EntryParse::Foreign;
        }
        seen[field] = true;
        pos += consumed;
    }
}

// A '<' needs no check, as ParseEntry ends each text at the first one. A CR counts so that
// DecodeText gets to refuse it.
bool NeedsDecoding(std::string_view raw) {
    for (const char c : raw)
        if (c == '&' || c == '\r') return true;
    return false;
}

// Grows the buffer by a full chunk, reads behind the old content and cuts it back to what arrived.
// End of file and a read error both give false and leave the old content as it was.
bool ReadChunk(int fd, std::uint64_t offset, std::string& into) {
    const std::size_t old = into.size();
    into.resize(old + kChunkBytes);
    for (;;) {
        const ssize_t got = ::pread(fd, into.data() + old, kChunkBytes, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        into.resize(old + static_cast<std::size_t>(got < 0 ? 0 : got));
        return got > 0;
    }
}

// The progress of one run over the file, carried from window to window. After each take the caller
// has to report the consumed bytes through advance, because file offsets are counted from that
// sum.
class Pass {
public:
    explicit Pass(std::uint64_t fileSize) : fileSize_(fileSize) {}

    // Takes what it can from `window`; false when the form is not the plain one.
    bool take(std::string_view window, std::size_t& pos, bool atEnd) {
        for (;;) {
            while (pos < window.size() && IsBlank(window[pos])) ++pos;
            const std::string_view rest = window.substr(pos);
            // Running out of bytes is fine in every state; whether the root was closed is asked
            // later through finished().
            if (rest.empty()) return true;
            switch (state_) {
                case State::Prolog:
                    if (rest.starts_with("<?xml")) {
                        const std::size_t end = rest.find("?>");
                        if (end == std::string_view::npos) return !atEnd;
                        pos += end + 2;
                    } else if (rest.starts_with("<log>")) {
                        state_ = State::Root;
                        pos += 5;
                    } else {
                        // Both accepted beginnings are five bytes long, so a shorter rest may
                        // still become one of them.
                        return rest.size() < 5 && !atEnd;
                    }
                    break;
                case State::Root:
                    if (Starts(rest, "<entry>")) {
                        std::array<std::string_view, 3> raw;
                        std::size_t length = 0;
                        const EntryParse parse = ParseEntry(rest.substr(7), raw, length);
                        // pos still points at <entry>, and nothing of the entry is in the log yet,
                        // so the next round parses it again from its start.
                        if (parse == EntryParse::NeedMore) return !atEnd;
                        if (parse == EntryParse::Foreign || !takeEntry(raw)) return false;
                        pos += 7 + length;
                    } else if (Starts(rest, "</log>")) {
                        state_ = State::Done;
                        // An offset in the whole file: with 4000000 bytes consumed before and
                        // </log> at 120 in the window, it is 4000120.
                        closeAt_ = consumedBefore_ + pos;
                        pos += 6;
                    } else {
                        return rest.size() < 8 && !atEnd;
                    }
                    break;
                case State::Done: return false;  // only blanks may follow the root
            }
        }
    }

    void advance(std::size_t bytes) { consumedBefore_ += bytes; }
    bool finished() const { return state_ == State::Done; }
    // The offset of </log>, but only if those six bytes end the file: 994 for a size of 1000. With
    // anything behind them, even a line feed, the result is 0.
    std::uint64_t endOffset() const { return closeAt_ + 6 == fileSize_ ? closeAt_ : 0; }
    CompactLog& log() { return log_; }

    // After the first chunk the rest of the file is guessed from it, so the buffers grow
    // once instead of doubling their way up (and holding twice the memory on the way).
    void reserveFromSample() {
        // Needs at least one entry as a sample, and consumedBefore_ is the divisor below.
        if (reserved_ || log_.empty() || consumedBefore_ == 0) return;
        reserved_ = true;
        // Adds five percent of headroom: 10000 entries in the first 4 MB of a 40 MB file give a
        // scale of 10.5 and room for 105000.
        const double scale = 1.05 * static_cast<double>(fileSize_) / static_cast<double>(consumedBefore_);
        log_.reserve(static_cast<std::size_t>(static_cast<double>(log_.size()) * scale),
                     static_cast<std::size_t>(static_cast<double>(textBytes_) * scale));
    }

private:
    enum class State { Prolog, Root, Done };

    // Texts without references go straight from the window to the log, the others by way of
    // decoded_. Nothing is appended until all three are ready, so a refused entry leaves no
    // partial row.
    bool takeEntry(const std::array<std::string_view, 3>& raw) {
        std::array<std::string_view, 3> text;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (!NeedsDecoding(raw[i])) {
                text[i] = raw[i];
            } else {
                if (!DecodeText(raw[i], decoded_[i])) return false;
                text[i] = decoded_[i];
            }
            textBytes_ += text[i].size();
        }
        log_.append(text[0], text[1], text[2]);
        return true;
    }

    std::uint64_t fileSize_;
    State state_ = State::Prolog;
    std::uint64_t consumedBefore_ = 0;
    std::uint64_t closeAt_ = 0;
    std::uint64_t textBytes_ = 0;
    bool reserved_ = false;
    // One buffer per field, since all three decoded texts have to exist until append has copied
    // them.
    std::array<std::string, 3> decoded_;
    CompactLog log_;
};

}  // namespace

std::optional<LogReading> ReadCompactLog(const std::filesystem::path& logFile) {
    bool busy = false;
    // Lives until the function returns, so it covers all chunks. Without a lock and without busy
    // the reading goes on.
    const std::optional<EventLogLock> lock =
        EventLogLock::Acquire(logFile, EventLogLock::Mode::Shared, kLockPatience, nullptr, &busy);
    // Someone is changing the log right now: nothing to show until the next tick.
    if (!lock && busy) return LogReading{};
    // O_NOFOLLOW makes the open fail when the log's own name is a symbolic link; that ends like a
    // missing file, in a default reading.
    const UniqueFd fd(::open(logFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0) return LogReading{};
    const auto size = static_cast<std::uint64_t>(status.st_size);

    Pass pass(size);
    // Reads chunk after chunk; `window` holds what is not taken yet plus the new chunk.
    std::string window;
    std::uint64_t readUpTo = 0;
    bool atEnd = false;
    while (!atEnd) {
        const std::size_t before = window.size();
        // The last round is the one that brings nothing or reaches the size measured at the start.
        // `before` keeps the old rest out of the count: 100 bytes left over and 4194304 new ones
        // move readUpTo by 4194304.
        atEnd = !ReadChunk(fd.get(), readUpTo, window) || readUpTo + (window.size() - before) >= size;
        readUpTo += window.size() - before;
        std::size_t pos = 0;
        if (!pass.take(window, pos, atEnd)) return std::nullopt;
        window.erase(0, pos);
        pass.advance(pos);
        pass.reserveFromSample();
    }
    // An empty file gets this far, as does one that stops between two entries or holds none; all
    // of them go to the full reader.
    if (!pass.finished() || pass.log().empty()) return std::nullopt;

    LogReading reading;
    reading.outcome = LogReadOutcome::Read;
    reading.endOffset = pass.endOffset();
    reading.entries = std::move(pass.log());
    return reading;
}

}  // namespace plandrel
