#include "common/config_stream.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <variant>

#include "common/config_names.h"
#include "common/task_fields.h"

namespace plandrel {
namespace {

namespace names = config_names;

std::vector<std::string> BuildPaths() {
    std::vector<std::string> paths;
    for (const TaskField& field : kTaskFields) {
        if (std::holds_alternative<TimeGroup ConfigTask::*>(field.member)) {
            for (std::string_view part : {names::kSec, names::kMin, names::kHour})
                paths.push_back(std::string(field.element) + "/" + std::string(part));
        } else {
            paths.emplace_back(field.element);
        }
    }
    return paths;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool AllSpace(std::string_view text) {
    for (char c : text)
        if (!IsSpace(c)) return false;
    return true;
}

// An encoding whose bytes the stream cannot copy through unchanged (UTF-16, UTF-32): the
// first bytes of such a file are a byte order mark or hold a zero byte.
bool WideEncoding(std::string_view start) {
    if (start.size() < 2) return false;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(start[i]); };
    return byte(0) == 0 || byte(1) == 0 || byte(0) == 0xFE || byte(0) == 0xFF;
}

constexpr std::size_t kConfigReadPiece = 1 << 16;

class Streamer {
public:
    Streamer(const std::function<void(const TaskElementTexts&)>& onTask) : onTask_(onTask) {
        parser_ = XML_ParserCreate(nullptr);
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &Streamer::Start, &Streamer::End);
        XML_SetCharacterDataHandler(parser_, &Streamer::Characters);
        XML_SetCdataSectionHandler(parser_, &Streamer::CdataStart, &Streamer::CdataEnd);
        XML_SetCommentHandler(parser_, &Streamer::Comment);
        XML_SetProcessingInstructionHandler(parser_, &Streamer::Instruction);
        XML_SetStartDoctypeDeclHandler(parser_, &Streamer::Doctype);
    }
    ~Streamer() { XML_ParserFree(parser_); }
    Streamer(const Streamer&) = delete;
    Streamer& operator=(const Streamer&) = delete;

    StreamedConfig run(const std::filesystem::path& file) {
        StreamedConfig result;
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"), &std::fclose);
        if (!stream) return result;
        std::string chunk(kConfigReadPiece, '\0');
        bool first = true;
        while (true) {
            const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), stream.get());
            if (got < chunk.size() && std::ferror(stream.get())) return result;
            if (first && WideEncoding(std::string_view(chunk.data(), got))) return result;
            first = false;
            const bool last = got < chunk.size();
            pending_.append(chunk.data(), got);
            if (XML_Parse(parser_, chunk.data(), static_cast<int>(got), last) != XML_STATUS_OK || refused_)
                return result;
            passOn(last ? pendingStart_ + static_cast<long long>(pending_.size()) : lastEvent_);
            compact();
            if (last) break;
        }
        result.streamed = true;
        result.rest = std::move(rest_);
        return result;
    }

private:
    // ---- the copy of everything but the task elements ----

    // Bytes up to `until` (an offset in the file) are final: into the rest, or dropped
    // while inside a task element.
    void passOn(long long until) {
        if (until <= passedTo_) return;
        if (!skipping_)
            rest_.append(pending_, static_cast<std::size_t>(passedTo_ - pendingStart_),
                         static_cast<std::size_t>(until - passedTo_));
        passedTo_ = until;
    }
    // Once a read of the file is parsed: what was passed on leaves the buffer.
    void compact() {
        pending_.erase(0, static_cast<std::size_t>(passedTo_ - pendingStart_));
        pendingStart_ = passedTo_;
    }

    void noteEvent() { lastEvent_ = XML_GetCurrentByteIndex(parser_); }

    // ---- the texts of a task's elements ----

    void flushRun(bool beforeEndTag) {
        if (!run_.empty()) {
            // A run of whitespace counts only as the whole content of its element.
            const bool keep = !runOfSpace_ || (beforeEndTag && !hasChild_.back());
            if (keep) {
                hasChild_.back() = true;
                capture_->append(run_);
            }
            run_.clear();
        }
        runOfSpace_ = true;
    }

    // As written in the file: a blank written as a character reference is text, not layout.
    void noteRun(const char* text, int length) {
        const std::string_view piece(text, static_cast<std::size_t>(length));
        run_.append(piece);
        if (!runOfSpace_) return;
        if (!AllSpace(piece) || WrittenAsReference(length)) runOfSpace_ = false;
    }

    bool WrittenAsReference(int length) const {
        int offset = 0;
        int size = 0;
        if (const char* context = XML_GetInputContext(parser_, &offset, &size); context && offset < size)
            return context[offset] == '&';
        // Without the input at hand: a reference is longer in the file than its character
        // (a line end of CR LF, the other case, is one character).
        return XML_GetCurrentByteCount(parser_) > length && !(length == 1 && *run_.rbegin() == '\n');
    }

    void startElement(const char* name) {
        ++depth_;
        if (capture_) {
            flushRun(false);
            hasChild_.back() = true;
            hasChild_.push_back(0);
            return;
        }
        if (!inTask_) {
            if (isTaskPath(name)) {
                const long long at = XML_GetCurrentByteIndex(parser_);
                taskTagEnd_ = at + XML_GetCurrentByteCount(parser_);
                passOn(at);
                skipping_ = true;
                inTask_ = true;
                taskDepth_ = depth_;
                texts_.clear();
            }
            return;
        }
        const int level = depth_ - taskDepth_;
        if (level == 1) child_ = name;
        const int slot = level == 1 ? TaskElementTexts::SlotOf({}, name)
                                    : level == 2 ? TaskElementTexts::SlotOf(child_, name) : -1;
        if (slot < 0) return;
        capture_ = texts_.open(slot);
        if (!capture_) return;
        captureDepth_ = depth_;
        hasChild_.assign(1, 0);
    }

    void endElement() {
        if (capture_) {
            flushRun(true);
            hasChild_.pop_back();
            if (depth_ == captureDepth_) capture_ = nullptr;
        } else if (inTask_ && depth_ == taskDepth_) {
            inTask_ = false;
            onTask_(texts_);
            // Past the end tag; an empty element's end comes with a count of 0.
            passOn(std::max<long long>(XML_GetCurrentByteIndex(parser_) + XML_GetCurrentByteCount(parser_), taskTagEnd_));
            skipping_ = false;
        }
        --depth_;
    }

    // Only /settings/task_list/task is a task.
    bool isTaskPath(const char* name) {
        static constexpr std::string_view kExpected[] = {names::kSettings, names::kTaskList, names::kTask};
        if (depth_ > 3) return false;
        onPath_[static_cast<std::size_t>(depth_)] = onPath_[static_cast<std::size_t>(depth_ - 1)] && kExpected[depth_ - 1] == name;
        return depth_ == 3 && onPath_[3];
    }

    static Streamer& Of(void* data) { return *static_cast<Streamer*>(data); }
    static void Start(void* data, const XML_Char* name, const XML_Char**) {
        Streamer& s = Of(data);
        s.noteEvent();
        s.startElement(name);
    }
    static void End(void* data, const XML_Char*) {
        Streamer& s = Of(data);
        s.noteEvent();
        s.endElement();
    }
    static void Characters(void* data, const XML_Char* text, int length) {
        Streamer& s = Of(data);
        s.noteEvent();
        if (s.capture_) s.noteRun(text, length);
    }
    static void CdataStart(void* data) {
        Streamer& s = Of(data);
        s.noteEvent();
        if (s.capture_) s.flushRun(false);
    }
    // A CDATA section is text of its own, whitespace or not.
    static void CdataEnd(void* data) {
        Streamer& s = Of(data);
        s.noteEvent();
        if (!s.capture_) return;
        s.hasChild_.back() = true;
        s.capture_->append(s.run_);
        s.run_.clear();
        s.runOfSpace_ = true;
    }
    static void Comment(void* data, const XML_Char*) {
        Streamer& s = Of(data);
        s.noteEvent();
        if (s.capture_) s.flushRun(false);
    }
    static void Instruction(void* data, const XML_Char*, const XML_Char*) { Comment(data, nullptr); }
    // The tree skips a document type declaration and expands none of its entities; the
    // stream would expand them. Such a file is read as a tree.
    static void Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        Streamer& s = Of(data);
        s.refused_ = true;
        XML_StopParser(s.parser_, XML_FALSE);
    }

    const std::function<void(const TaskElementTexts&)>& onTask_;
    XML_Parser parser_;
    bool refused_ = false;

    std::string pending_;         // bytes from pendingStart_ on, read but not yet all passed on
    long long pendingStart_ = 0;  // file offset of pending_'s first byte
    long long passedTo_ = 0;      // file offset up to which bytes are passed on
    long long lastEvent_ = 0;     // where the last reported token starts: all before it is final
    std::string rest_;
    bool skipping_ = false;

    int depth_ = 0;
    // Per level down to 3: the elements from the root are those around a task element.
    std::array<bool, 4> onPath_{true, false, false, false};
    bool inTask_ = false;
    int taskDepth_ = 0;
    long long taskTagEnd_ = 0;  // where the task's start tag ends
    std::string child_;  // the task's child element being read
    TaskElementTexts texts_;
    std::string* capture_ = nullptr;  // the text being collected, inside its element
    int captureDepth_ = 0;
    std::string run_;                 // text since the last markup
    bool runOfSpace_ = true;          // and it is written as blanks only
    std::vector<char> hasChild_;      // per open element inside the captured one
};

}  // namespace

TaskElementTexts::TaskElementTexts() : texts_(Paths().size()), found_(Paths().size(), 0) {}

const std::vector<std::string>& TaskElementTexts::Paths() {
    static const std::vector<std::string> paths = BuildPaths();
    return paths;
}

int TaskElementTexts::SlotOf(std::string_view parent, std::string_view name) {
    const auto& paths = Paths();
    const std::size_t size = parent.empty() ? name.size() : parent.size() + 1 + name.size();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string_view path = paths[i];
        if (path.size() != size) continue;
        if (parent.empty() ? path == name
                           : path.compare(0, parent.size(), parent) == 0 && path[parent.size()] == '/' &&
                                 path.compare(parent.size() + 1, name.size(), name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::optional<std::string> TaskElementTexts::text(std::string_view path) const {
    const auto& paths = Paths();
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (paths[i] == path) return found_[i] ? std::optional<std::string>(texts_[i]) : std::nullopt;
    return std::nullopt;
}

bool TaskElementTexts::has(std::string_view path) const {
    const auto& paths = Paths();
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (paths[i] == path) return found_[i] != 0;
    return false;
}

std::string* TaskElementTexts::open(int slot) {
    const auto at = static_cast<std::size_t>(slot);
    if (found_[at]) return nullptr;
    found_[at] = 1;
    return &texts_[at];
}

void TaskElementTexts::clear() {
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        texts_[i].clear();
        found_[i] = 0;
    }
}

StreamedConfig StreamConfigFile(const std::filesystem::path& file,
                                const std::function<void(const TaskElementTexts&)>& onTask) {
    return Streamer(onTask).run(file);
}

}  // namespace plandrel
