#include "common/event_log_repair.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include <unistd.h>

#include "common/event_log_markup.h"

namespace plandrel {

namespace {

constexpr std::string_view kEntryStart = "<entry>";
constexpr std::uint64_t kPiece = std::uint64_t{1} << 16;

bool ReadAt(int fd, std::uint64_t at, std::string& bytes) {
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(at + have));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        have += static_cast<std::size_t>(got);
    }
    return true;
}

// Reads backwards from `end` piece by piece until `found` names a position in a piece;
// that position in the file. nullopt: not found, or unreadable.
template <typename Found>
std::optional<std::uint64_t> SearchBack(int fd, std::uint64_t end, Found found) {
    std::string piece;
    while (end > 0) {
        const std::uint64_t from = end > kPiece ? end - kPiece : 0;
        piece.assign(static_cast<std::size_t>(end - from), '\0');
        if (!ReadAt(fd, from, piece)) return std::nullopt;
        if (const auto at = found(std::string_view(piece))) return from + *at;
        end = from;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> CutOffAppendEnd(int fd, std::uint64_t size) {
    // The end of the text without the zero bytes a crash can leave behind it.
    const auto lastByte = SearchBack(fd, size, [](std::string_view piece) -> std::optional<std::size_t> {
        const std::size_t at = piece.find_last_not_of('\0');
        return at == std::string_view::npos ? std::nullopt : std::optional<std::size_t>(at);
    });
    const std::uint64_t textEnd = lastByte ? *lastByte + 1 : 0;
    // The last "</entry>" may straddle two pieces: each piece but the last reaches
    // a few bytes into the one after it.
    std::optional<std::uint64_t> entryEnd;
    std::uint64_t end = textEnd;
    std::string piece;
    while (end > 0 && !entryEnd) {
        const std::uint64_t from = end > kPiece ? end - kPiece : 0;
        const std::uint64_t to = std::min(textEnd, end + kEntryEnd.size() - 1);
        piece.assign(static_cast<std::size_t>(to - from), '\0');
        if (!ReadAt(fd, from, piece)) return std::nullopt;
        const std::size_t at = piece.rfind(kEntryEnd);
        if (at != std::string::npos) entryEnd = from + at + kEntryEnd.size();
        end = from;
    }
    if (!entryEnd) return std::nullopt;

    std::string tail(static_cast<std::size_t>(std::min<std::uint64_t>(textEnd - *entryEnd, kEntryStart.size())), '\0');
    if (!ReadAt(fd, *entryEnd, tail)) return std::nullopt;
    const bool shortTail = textEnd - *entryEnd <= kEntryStart.size();
    const bool cutOff = tail.starts_with(kEntryStart) ||
                        (shortTail && (kEntryStart.starts_with(tail) || kLogEnd.starts_with(tail)));
    if (!cutOff) return std::nullopt;
    return entryEnd;
}

}  // namespace plandrel
