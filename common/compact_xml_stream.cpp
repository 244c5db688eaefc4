#include "common/compact_xml_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <expat.h>
#include <unistd.h>

namespace plandrel {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 16;

// Buffered output that also tells whether it repeats the input: a log already in the
// compact form need not be replaced, and keeps its inode for readers that follow it.
class Output {
public:
    Output(int out, int in, std::uint64_t inLength) : out_(out), in_(in), inLength_(inLength) {
        buffer_.reserve(kChunk);
    }

    void put(std::string_view bytes) {
        if (buffer_.size() + bytes.size() > kChunk) flush();
        if (bytes.size() >= kChunk) {
            emit(bytes);
        } else {
            buffer_.append(bytes);
        }
    }
    void put(char c) { put(std::string_view(&c, 1)); }
    std::uint64_t offset() const { return written_ + buffer_.size(); }
    // False with errno set when a write failed.
    bool flush() {
        if (!buffer_.empty()) emit(buffer_);
        buffer_.clear();
        return error_ == 0;
    }
    int error() const { return error_; }
    bool same() const { return same_; }

private:
    void emit(std::string_view bytes) {
        if (same_) compare(bytes);
        while (!bytes.empty() && error_ == 0) {
            const ssize_t done = ::write(out_, bytes.data(), bytes.size());
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) {
                error_ = done < 0 ? errno : EIO;
                break;
            }
            written_ += static_cast<std::uint64_t>(done);
            bytes.remove_prefix(static_cast<std::size_t>(done));
        }
    }
    void compare(std::string_view bytes) {
        if (written_ + bytes.size() > inLength_) {
            same_ = false;
            return;
        }
        std::string original(bytes.size(), '\0');
        std::size_t have = 0;
        while (have < original.size()) {
            const ssize_t got = ::pread(in_, original.data() + have, original.size() - have,
                                        static_cast<off_t>(written_ + have));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            have += static_cast<std::size_t>(got);
        }
        same_ = have == original.size() && std::string_view(original) == bytes;
    }

    int out_;
    int in_;
    std::uint64_t inLength_;
    std::string buffer_;
    std::uint64_t written_ = 0;
    int error_ = 0;
    bool same_ = true;
};

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The document writer's escapes: in text & < > and control characters; in attribute
// values also the double quote and tab, line feed and carriage return, but not >. A
// carriage return is always a character reference, or reading would turn it into a
// line feed.
void PutEscaped(Output& out, std::string_view text, bool attribute) {
    std::size_t plain = 0;
    auto passOn = [&](std::size_t upTo) {
        if (upTo > plain) out.put(text.substr(plain, upTo - plain));
        plain = upTo + 1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '&') {
            passOn(i), out.put("&amp;");
        } else if (c == '<') {
            passOn(i), out.put("&lt;");
        } else if (c == '>' && !attribute) {
            passOn(i), out.put("&gt;");
        } else if (c == '"' && attribute) {
            passOn(i), out.put("&quot;");
        } else if (u < 32 && (attribute || (c != '\t' && c != '\n'))) {
            passOn(i);
            const char reference[] = {'&', '#', static_cast<char>('0' + u / 10), static_cast<char>('0' + u % 10), ';'};
            out.put(std::string_view(reference, sizeof reference));
        }
    }
    passOn(text.size());
}

class Serializer {
public:
    Serializer(Output& out, std::string_view rootName) : out_(out), rootName_(rootName) {}

    void start(XML_Parser parser, const XML_Char* name, const XML_Char** attributes) {
        endRun(false);
        if (open_.empty() && rootName_ != name) {
            otherRoot_ = true;
            XML_StopParser(parser, XML_FALSE);
            return;
        }
        enterChild();
        if (open_.size() == 1) lastChildStart_ = out_.offset();
        out_.put('<');
        out_.put(name);
        // Only what the file says: defaults of a document type are no part of the document.
        const int specified = XML_GetSpecifiedAttributeCount(parser);
        for (int i = 0; i < specified; i += 2) {
            out_.put(' ');
            out_.put(attributes[i]);
            out_.put("=\"");
            PutEscaped(out_, attributes[i + 1], true);
            out_.put('"');
        }
        open_.push_back(false);
        tagOpen_ = true;
    }

    void end(const XML_Char* name) {
        endRun(true);
        if (tagOpen_ && open_.size() == 1) {
            out_.put("></");  // the root keeps its end tag, for a child to be written over
            out_.put(name);
            out_.put('>');
            tagOpen_ = false;
        } else if (tagOpen_) {
            out_.put("/>");
            tagOpen_ = false;
        } else {
            out_.put("</");
            out_.put(name);
            out_.put('>');
        }
        open_.pop_back();
    }

    // `written`: the characters stood in the file as they are, not as a reference.
    void text(std::string_view chars, bool written) {
        if (inCdata_) {
            PutCdata(chars);
            return;
        }
        if (open_.empty()) return;  // whitespace beside the root
        if (!runHasContent_) {
            std::size_t i = 0;
            // The document loader looks at the file's bytes: a reference to a blank is text.
            while (written && i < chars.size() && IsXmlSpace(chars[i])) ++i;
            if (written && i == chars.size()) {
                pendingSpace_.append(chars);
                return;
            }
            // Not whitespace only: the whole run is text, its leading whitespace included.
            runHasContent_ = true;
            enterChild();
            PutEscaped(out_, pendingSpace_, false);
            pendingSpace_.clear();
        }
        PutEscaped(out_, chars, false);
    }

    void cdataStart() {
        endRun(false);
        enterChild();
        out_.put("<![CDATA[");
        inCdata_ = true;
    }
    void cdataEnd() {
        out_.put("]]>");
        inCdata_ = false;
    }

    // A comment or processing instruction: it leaves nothing, but it ends a run of text.
    void otherMarkup() {
        if (!inCdata_) endRun(false);
    }

    bool otherRoot() const { return otherRoot_; }
    std::uint64_t lastChildStart() const { return lastChildStart_; }

private:
    // The parent of a new child node gets its start tag closed.
    void enterChild() {
        if (tagOpen_) {
            out_.put('>');
            tagOpen_ = false;
        }
        if (!open_.empty()) open_.back() = true;
    }

    // A run of whitespace only is kept when it is the whole content of an element: it
    // stands right before the end tag and nothing was kept inside the element before it.
    // The root is the exception: entries are written into it, after which its whitespace
    // would no longer be its whole content and saving would drop it.
    void endRun(bool beforeEndTag) {
        if (!pendingSpace_.empty() && beforeEndTag && open_.size() > 1 && !open_.back()) {
            enterChild();
            PutEscaped(out_, pendingSpace_, false);
        }
        pendingSpace_.clear();
        runHasContent_ = false;
    }

    void PutCdata(std::string_view chars) {
        // Reading normalises line ends, so a carriage return here came from nowhere but
        // the writer's own protection; keep the same rule as for text.
        std::size_t from = 0;
        for (std::size_t cr; (cr = chars.find('\r', from)) != std::string_view::npos; from = cr + 1) {
            out_.put(chars.substr(from, cr - from));
            out_.put("&#13;");
        }
        out_.put(chars.substr(from));
    }

    Output& out_;
    std::string_view rootName_;
    std::vector<bool> open_;  // per open element: whether it has a kept child yet
    bool tagOpen_ = false;    // the last start tag still lacks its ">"
    bool inCdata_ = false;
    bool runHasContent_ = false;
    std::string pendingSpace_;
    bool otherRoot_ = false;
    std::uint64_t lastChildStart_ = 0;
};

struct Context {
    Serializer* serializer;
    XML_Parser parser;
};

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* context = static_cast<Context*>(data);
    context->serializer->start(context->parser, name, attributes);
}
void OnEnd(void* data, const XML_Char* name) { static_cast<Context*>(data)->serializer->end(name); }
// Whether the characters of this event are in the input as they are: not a character or
// entity reference (expanded entity text has no bytes of its own in the input).
bool WrittenAsIs(XML_Parser parser) {
    const int count = XML_GetCurrentByteCount(parser);
    int offset = 0;
    int size = 0;
    const char* input = XML_GetInputContext(parser, &offset, &size);
    if (count <= 0) return false;
    if (!input || offset + count > size) return true;
    return std::memchr(input + offset, '&', static_cast<std::size_t>(count)) == nullptr;
}

void OnText(void* data, const XML_Char* chars, int length) {
    auto* context = static_cast<Context*>(data);
    context->serializer->text(std::string_view(chars, static_cast<std::size_t>(length)), WrittenAsIs(context->parser));
}
void OnCdataStart(void* data) { static_cast<Context*>(data)->serializer->cdataStart(); }
void OnCdataEnd(void* data) { static_cast<Context*>(data)->serializer->cdataEnd(); }
void OnComment(void* data, const XML_Char*) { static_cast<Context*>(data)->serializer->otherMarkup(); }
void OnInstruction(void* data, const XML_Char*, const XML_Char*) {
    static_cast<Context*>(data)->serializer->otherMarkup();
}

class Parser {
public:
    Parser() : parser_(XML_ParserCreate(nullptr)) {}
    ~Parser() {
        if (parser_) XML_ParserFree(parser_);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    XML_Parser get() const { return parser_; }

private:
    XML_Parser parser_;
};

std::string ReasonOf(XML_Parser parser) {
    return std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " (" +
           std::to_string(XML_GetCurrentLineNumber(parser)) + ":" +
           std::to_string(XML_GetCurrentColumnNumber(parser)) + ")";
}

Result<CompactXml> IoFailure(int error, std::string_view step) {
    return Result<CompactXml>::failure(error, std::string(step) + ": " + std::strerror(error));
}

}  // namespace

Result<CompactXml> WriteCompactXml(int in, std::uint64_t inLength, std::string_view suffix, int out,
                                   std::string_view rootName) {
    Parser parser;
    if (!parser.get()) return IoFailure(ENOMEM, "parser");
    Output output(out, in, suffix.empty() ? inLength : 0);
    Serializer serializer(output, rootName);
    Context context{&serializer, parser.get()};
    XML_SetUserData(parser.get(), &context);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser.get(), OnText);
    XML_SetCdataSectionHandler(parser.get(), OnCdataStart, OnCdataEnd);
    XML_SetCommentHandler(parser.get(), OnComment);
    XML_SetProcessingInstructionHandler(parser.get(), OnInstruction);

    CompactXml result;
    auto finish = [&](XML_Status status) -> std::optional<Result<CompactXml>> {
        if (serializer.otherRoot()) {
            result.status = CompactXmlStatus::OtherRoot;
            return Result<CompactXml>::success(result);
        }
        if (output.error()) return IoFailure(output.error(), "write");
        if (status != XML_STATUS_OK) {
            result.status = CompactXmlStatus::NotWellFormed;
            result.reason = ReasonOf(parser.get());
            return Result<CompactXml>::success(result);
        }
        return std::nullopt;
    };

    std::uint64_t offset = 0;
    while (offset < inLength) {
        void* buffer = XML_GetBuffer(parser.get(), static_cast<int>(kChunk));
        if (!buffer) return IoFailure(ENOMEM, "parser");
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, inLength - offset));
        const ssize_t got = ::pread(in, buffer, want, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return IoFailure(errno, "read");
        if (got == 0) break;  // shorter than it was: the parse below says what is missing
        offset += static_cast<std::uint64_t>(got);
        const bool last = offset >= inLength && suffix.empty();
        if (auto done = finish(XML_ParseBuffer(parser.get(), static_cast<int>(got), last))) return *done;
    }
    if (offset < inLength || !suffix.empty() || inLength == 0) {
        if (auto done = finish(XML_Parse(parser.get(), suffix.data(), static_cast<int>(suffix.size()), XML_TRUE)))
            return *done;
    }
    if (!output.flush()) return IoFailure(output.error(), "write");
    result.status = CompactXmlStatus::Written;
    result.size = output.offset();
    result.lastChildStart = serializer.lastChildStart();
    result.sameAsInput = !suffix.empty() ? false : output.same() && result.size == inLength;
    return Result<CompactXml>::success(result);
}

}  // namespace plandrel
