/*
 * Wraps pugixml for reading, querying, changing and writing XML documents. Both load methods parse
 * into a fresh document, and adopt then either takes it over or records the parse error. Queries
 * run through select, which reuses compiled paths and returns matches in document order. New
 * elements wait under a holder element in the same document until an appendChild moves them to
 * their place. Output is built as one string with carriage returns protected, and the save methods
 * hand that string to a file writer.
 */
#include "common/xml_document.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/shared_text.h"
#include "common/string_table.h"
#include "common/xml_safe_text.h"

namespace plandrel::xml {
namespace {

// Whitespace-only text is kept only when it is the sole child of its element: a value of one blank
// survives, while indentation between elements is dropped.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;
// Own codes, above pugixml's parse status values, so both kinds fit into the same error code
// field.
constexpr int kSeveralRootElements = 100;
constexpr int kFileUnreadable = 101;

// pugixml delivers its output in pieces, which are appended in turn. The target string is held by
// reference and must outlive the writer.
class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, std::size_t size) override {
        out_.append(static_cast<const char*>(data), size);
    }

private:
    std::string& out_;
};

// The parser's reason in the users' words.
std::string parseReason(pugi::xml_parse_status status) {
    static constexpr std::pair<pugi::xml_parse_status, SharedText> kReasons[] = {
        {pugi::status_file_not_found, SharedText::XmlFileNotFound},
        {pugi::status_io_error, SharedText::XmlReadFailed},
        {pugi::status_out_of_memory, SharedText::XmlOutOfMemory},
        {pugi::status_internal_error, SharedText::XmlInternalError},
        {pugi::status_unrecognized_tag, SharedText::XmlUnrecognizedTag},
        {pugi::status_bad_pi, SharedText::XmlBadProcessingInstruction},
        {pugi::status_bad_comment, SharedText::XmlBadComment},
        {pugi::status_bad_cdata, SharedText::XmlBadCdata},
        {pugi::status_bad_doctype, SharedText::XmlBadDoctype},
        {pugi::status_bad_pcdata, SharedText::XmlBadText},
        {pugi::status_bad_start_element, SharedText::XmlBadStartTag},
        {pugi::status_bad_attribute, SharedText::XmlBadAttribute},
        {pugi::status_bad_end_element, SharedText::XmlBadEndTag},
        {pugi::status_end_element_mismatch, SharedText::XmlTagMismatch},
        {pugi::status_no_document_element, SharedText::XmlNoRootElement},
    };
    for (const auto& [known, text] : kReasons)
        if (known == status) return SharedStrings().text(text);
    // Also reached for status_ok, because adopt asks for the reason before it tests for success;
    // it uses the text only on failure.
    return SharedStrings().text(SharedText::XmlInternalError);
}

std::string positionText(const TextPosition& at) {
    if (at.line == 0) return {};
    return FillPlaceholders(SharedStrings().text(SharedText::XmlPosition),
                            {std::to_string(at.line), std::to_string(at.column)});
}

// Raw carriage returns would come back as line feeds (XML normalises line ends on reading);
// a character reference keeps them. Our documents have no attributes, comments or
// instructions, so a raw CR in the output can only be element text.
void protectCarriageReturns(std::string& text) {
    if (text.find('\r') == std::string::npos) return;
    std::string result;
    // Each reference is four characters longer than the CR it replaces, so the spare 16 cover four
    // of them; beyond that the string grows.
    result.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\r') {
            result += "&#13;";
        } else {
            result += c;
        }
    }
    text.swap(result);
}

// Appends all text and CDATA below the node in document order: down to the first child, else on to
// the next sibling, else up until a parent has one. Reaching the start node ends the walk, so its
// own siblings are not visited. For <a>x<b>y</b>z</a> the result is "xyz".
void appendText(pugi::xml_node node, std::string& out) {
    // Iterative walk: a hostile file may nest deeper than the stack allows.
    const pugi::xml_node top = node;
    pugi::xml_node current = node.first_child();
    while (current && current != top) {
        if (current.type() == pugi::node_pcdata || current.type() == pugi::node_cdata) {
            out += current.value();
        }
        if (current.first_child()) {
            current = current.first_child();
            continue;
        }
        while (current != top && !current.next_sibling()) current = current.parent();
        if (current == top) break;
        current = current.next_sibling();
    }
}

// Compiling a path costs more than running it; readers ask the same few paths for every
// task or entry, so each thread keeps its compiled ones. Paths built from data could grow
// the store without end, so it starts over once it holds kMostCachedPaths.
constexpr std::size_t kMostCachedPaths = 256;

// The returned reference survives later insertions but not the clear() below, so use it before
// asking for another path.
const pugi::xpath_query& compiled(std::string_view path) {
    thread_local std::unordered_map<std::string, pugi::xpath_query> queries;
    const std::string key(path);
    if (const auto found = queries.find(key); found != queries.end()) return found->second;
    pugi::xpath_query query(key.c_str());  // throws on a malformed path; nothing is stored
    // Emptied before the insertion, so that the query about to be returned is not thrown away with
    // the rest.
    if (queries.size() >= kMostCachedPaths) queries.clear();
    return queries.emplace(key, std::move(query)).first->second;
}

// Runs a path and translates pugixml's exception into Error, both for a malformed path and for an
// expression that does not yield nodes.
pugi::xpath_node_set select(pugi::xml_node from, std::string_view path) {
    try {
        pugi::xpath_node_set nodes = from.select_nodes(compiled(path));
        // A query result may come unsorted; in document order, item(0) is the first match in the
        // document.
        nodes.sort();
        return nodes;
    } catch (const pugi::xpath_exception& e) {
        throw Error("invalid path '" + std::string(path) + "': " + e.what());
    }
}

}  // namespace

TextPosition PositionIn(std::string_view source, std::ptrdiff_t offset) {
    if (offset < 0 || static_cast<std::size_t>(offset) > source.size()) return {};
    TextPosition at{1, 1};
    for (std::size_t i = 0; i < static_cast<std::size_t>(offset); ++i) {
        if (source[i] == '\n') {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
    }
    return at;
}

// Returns 0 or an errno value. The bytes are appended, so earlier content of `out` stays, and
// after a read error it holds what was read up to then.
int ReadFileBytes(const std::filesystem::path& file, std::string& out) {
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (!stream) return errno;
    char buffer[65536];
    int error = 0;
    while (true) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, stream);
        out.append(buffer, got);
        if (got < sizeof buffer) {
            // A short read means end of file or an error, and only ferror tells them apart. EIO
            // stands in for an errno of 0, so a failed read is not returned as success.
            if (std::ferror(stream)) error = errno ? errno : EIO;
            break;
        }
    }
    std::fclose(stream);
    return error;
}

// ---- Node ----

void Node::requireSomething(std::string_view operation) const {
    if (!node_) throw NothingError(std::string(operation) + ": the element does not exist");
}

// A missing element gives an empty name here instead of the exception that text() throws.
std::string Node::name() const { return node_ ? node_.name() : std::string(); }

// The -1 for a missing element is what PositionIn turns into an unknown position.
std::ptrdiff_t Node::sourceOffset() const { return node_ ? node_.offset_debug() : -1; }

std::string Node::text() const {
    requireSomething("text");
    const pugi::xml_node first = node_.first_child();
    if (!first) return {};
    // The usual case, a single text child, needs no walk; CDATA, nested elements and split text
    // do.
    if (!first.next_sibling() && first.type() == pugi::node_pcdata) return first.value();
    std::string result;
    appendText(node_, result);
    return result;
}

void Node::setText(std::string_view text) const {
    requireSomething("text");
    // Child elements go too: the new text replaces the whole content.
    node_.remove_children();
    const std::string safe = XmlSafeText(text);
    // Empty text adds no child, and text() reads such an element back as an empty string.
    if (!safe.empty()) node_.append_child(pugi::node_pcdata).set_value(safe.c_str());
}

NodeList Node::selectNodes(std::string_view path) const {
    requireSomething("selectNodes '" + std::string(path) + "'");
    return NodeList(select(node_, path));
}

Node Node::selectSingleNode(std::string_view path) const {
    requireSomething("selectSingleNode '" + std::string(path) + "'");
    // Without a match the list is empty and item(0) gives an empty Node, not an exception.
    return NodeList(select(node_, path)).item(0);
}

// Moves the child rather than copying it, so it leaves its former parent or the holder of
// createElement.
Node Node::appendChild(Node child) const {
    requireSomething("appendChild");
    child.requireSomething("appendChild");
    // pugixml moves nodes only within one document; testing this first leaves the cycle as the
    // case reported below.
    if (child.node_.root() != node_.root()) throw Error("appendChild: element of another document");
    const pugi::xml_node moved = node_.append_move(child.node_);
    if (!moved) throw Error("appendChild: an element cannot become its own descendant");
    return Node(moved);
}

Node Node::lastChild() const {
    requireSomething("lastChild");
    // Searches backwards, since text may follow the last element.
    for (pugi::xml_node child = node_.last_child(); child; child = child.previous_sibling()) {
        if (child.type() == pugi::node_element) return Node(child);
    }
    return {};
}

std::string Node::xml() const {
    requireSomething("xml");
    std::string out;
    StringWriter writer(out);
    node_.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    protectCarriageReturns(out);
    return out;
}

Node Node::appendXml(std::string_view xml) const {
    requireSomething("appendXml");
    pugi::xml_document fragment;
    // Text that does not parse appends nothing and gives an empty Node.
    if (!fragment.load_buffer(xml.data(), xml.size(), kParseOptions)) return {};
    const pugi::xml_node element = fragment.document_element();
    if (!element) return {};
    // A copy is needed because the fragment is destroyed on return; only its first top-level
    // element is taken.
    return Node(node_.append_copy(element));
}

// ---- NodeList ----

NodeList::NodeList(pugi::xpath_node_set nodes) : nodes_(std::move(nodes)) {}

Node NodeList::item(std::size_t index) const {
    if (index >= nodes_.size()) return {};
    // A path that matched an attribute also gives an empty Node, as node() is empty then.
    return Node(nodes_[index].node());
}

// ---- Document ----

Document::Document() : doc_(std::make_unique<pugi::xml_document>()) {}
Document::~Document() = default;
// The pugixml document lives on the heap, so a move hands over only the pointer and existing node
// handles stay valid. The source is left without a document.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

// Two empty handles compare equal, so without the first test an empty node would count as the
// holder when there is none.
bool Document::isPending(pugi::xml_node node) const { return pending_ && node == pending_; }

std::string SystemReasonTail(int error) { return error ? std::string(": ") + std::strerror(error) : std::string(); }

bool Document::load(const std::filesystem::path& file) {
    std::string content;
    if (const int error = ReadFileBytes(file, content)) {
        // Without a new document, adopt drops the old content and leaves parseError_ to be filled
        // here.
        adopt(nullptr, {}, {});
        const std::string reason = file.string() + ": " + std::strerror(error);
        parseError_ = {kFileUnreadable, reason, 0, 0, reason, error};
        return false;
    }
    auto loaded = std::make_unique<pugi::xml_document>();
    const auto result = loaded->load_buffer(content.data(), content.size(), kParseOptions);
    return adopt(std::move(loaded), result, content);
}

bool Document::loadXML(std::string_view text) {
    auto loaded = std::make_unique<pugi::xml_document>();
    const auto result = loaded->load_buffer(text.data(), text.size(), kParseOptions);
    return adopt(std::move(loaded), result, text);
}

// Makes a parsed document the current one, or records why it cannot be. The old content goes in
// both cases, so after a failed load only created elements still waiting are left.
bool Document::adopt(std::unique_ptr<pugi::xml_document> loaded, pugi::xml_parse_result result,
                     std::string_view source) {
    int code = loaded ? static_cast<int>(result.status) : kFileUnreadable;
    std::string description = parseReason(result.status);
    if (loaded && result) {
        int roots = 0;
        for (pugi::xml_node child : loaded->children()) roots += child.type() == pugi::node_element;
        // pugixml accepts several top-level elements, so they are counted here.
        if (roots != 1) {
            code = kSeveralRootElements;
            description = SharedStrings().text(SharedText::XmlSeveralRootElements);
        }
    }
    const bool good = code == 0;

    // Drop the old content, keeping created elements that still wait to be appended.
    for (pugi::xml_node child = doc_->first_child(); child;) {
        // Fetched first, because removing the child frees it.
        const pugi::xml_node next = child.next_sibling();
        if (!isPending(child)) doc_->remove_child(child);
        child = next;
    }

    if (!good) {
        if (loaded) {
            const TextPosition at = PositionIn(source, result.offset);
            parseError_ = {code, description + positionText(at), at.line, at.column, description};
        }
        return false;
    }
    parseError_ = {};
    // With nothing waiting, the parsed tree is taken over whole. Otherwise doc_ must stay, since
    // the waiting elements and the callers' handles to them live in it, and the new content is
    // copied in.
    if (!pending_ || !pending_.first_child()) {
        doc_ = std::move(loaded);
        // The empty holder belonged to the document just replaced.
        pending_ = {};
    } else {
        for (pugi::xml_node child : loaded->children()) doc_->append_copy(child);
    }
    return true;
}

Node Document::createElement(std::string_view name) {
    // The nameless holder is made on first use. Keeping new elements inside doc_ lets appendChild
    // move them, which works only within one document.
    if (!pending_) pending_ = doc_->append_child(pugi::node_element);
    return Node(pending_.append_child(std::string(name).c_str()));
}

Node Document::appendChild(Node element) {
    element.requireSomething("appendChild");
    // documentElement skips the holder, so waiting elements do not count as a root.
    if (documentElement()) throw Error("appendChild: the document already has a root element");
    if (element.node_.root() != doc_->root()) throw Error("appendChild: element of another document");
    const pugi::xml_node moved = doc_->append_move(element.node_);
    if (!moved) throw Error("appendChild: the element cannot be moved");
    return Node(moved);
}

Node Document::documentElement() const {
    for (pugi::xml_node child : doc_->children()) {
        if (child.type() == pugi::node_element && !isPending(child)) return Node(child);
    }
    return {};
}

NodeList Document::selectNodes(std::string_view path) const { return NodeList(select(*doc_, path)); }

Node Document::selectSingleNode(std::string_view path) const { return selectNodes(path).item(0); }

std::string Document::xml(Layout layout) const {
    std::string out;
    StringWriter writer(out);
    const Node root = documentElement();
    if (layout == Layout::Readable) {
        out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        // Printing the root instead of doc_ keeps the holder and its waiting elements out of the
        // output. With no root, the readable layout is the declaration alone and the other an
        // empty string.
        if (root) root.node_.print(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
    } else if (root) {
        root.node_.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    }
    protectCarriageReturns(out);
    return out;
}

Result<> Document::save(const std::filesystem::path& file, Layout layout) const {
    return WriteFileInPlace(file, xml(layout));
}

Result<> Document::saveAtomically(const std::filesystem::path& file, Layout layout) const {
    return WriteFileAtomically(file, xml(layout));
}

}  // namespace plandrel::xml
