#pragma once
// The one XML access layer of both programs (config.xml, log.xml, the update description).
//
// It offers exactly the document operations the readers and writers use: load a file or a
// text (success flag plus a reason, never an exception), select nodes by a location path,
// read and write an element's text, create and append elements, and save.
//
// A selection that finds nothing gives a "nothing" Node. Reading its text or selecting
// below it throws NothingError: a reader walks its elements without checking each step and
// catches that one error in its own routine, where it turns it into its error report.
// Nothing of this layer throws past the routine that uses it unless the routine lets it.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "common/file_write.h"

namespace plandrel::xml {

// Misuse of a document: a bad path, appending across documents, a second root element.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text read, a write or a further selection on "nothing" (an element that is not there).
class NothingError : public Error {
public:
    explicit NothingError(const std::string& what) : Error(what) {}
};

// An element of a Document, or "nothing". Cheap to copy; valid while its Document lives
// and until the Document loads another file.
class Node {
public:
    Node() = default;

    bool isNothing() const { return !node_; }
    explicit operator bool() const { return !isNothing(); }

    std::string name() const;  // "" for nothing

    // The whole text content (all text below the element, in document order).
    std::string text() const;
    // Replaces the whole content by `text`. Characters XML 1.0 cannot carry are dropped
    // (control characters) or replaced (broken UTF-8 becomes U+FFFD); markup characters
    // are escaped when the document is saved.
    void setText(std::string_view text) const;

    class NodeList selectNodes(std::string_view path) const;
    Node selectSingleNode(std::string_view path) const;  // first match or nothing

    // Moves `child` (a new element of the same document, or one already in the tree) to be
    // the last child of this element. Returns the child.
    Node appendChild(Node child) const;
    Node lastChild() const;  // last child element or nothing

    // The element with everything below it, as compact XML text.
    std::string xml() const;
    // Appends a copy of the element that `xml` holds (as xml() gives it). Nothing when the
    // text is no single well-formed element.
    Node appendXml(std::string_view xml) const;

    bool operator==(const Node& other) const { return node_ == other.node_; }

    // Where the element's name starts in the text its document was loaded from (just after
    // the '<'); -1 for nothing, or once the document has been changed.
    std::ptrdiff_t sourceOffset() const;

private:
    friend class Document;
    friend class NodeList;
    explicit Node(pugi::xml_node node) : node_(node) {}
    void requireSomething(std::string_view operation) const;

    mutable pugi::xml_node node_;  // a handle: a const Node still edits its element
};

// Matches of a selection in document order. item() out of range gives nothing.
class NodeList {
public:
    NodeList() = default;

    std::size_t length() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }
    Node item(std::size_t index) const;

    class Iterator {
    public:
        Iterator(const NodeList* list, std::size_t index) : list_(list), index_(index) {}
        Node operator*() const { return list_->item(index_); }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return index_ != other.index_; }

    private:
        const NodeList* list_;
        std::size_t index_;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, nodes_.size()}; }

private:
    friend class Node;
    friend class Document;
    explicit NodeList(pugi::xpath_node_set nodes);

    pugi::xpath_node_set nodes_;
};

// Why the last load failed; code 0 after a good load.
struct ParseError {
    int code = 0;
    std::string reason;       // what went wrong, and where
    int line = 0;             // where the parser stopped, from 1; 0 when it read no text
    int column = 0;           // in bytes of that line, from 1
    std::string description;  // the reason without the place
    int systemError = 0;      // the errno when the file could not be read, else 0
};

// ": " and the system's text for `error` (strerror, in the process's locale), "" for 0: the
// tail of a message that names a file the system refused to give.
std::string SystemReasonTail(int error);

// A place in a text, lines and columns counted from 1.
struct TextPosition {
    int line = 0;
    int column = 0;
};
// The position of byte `offset` of `source`; {0, 0} when the offset lies outside it.
TextPosition PositionIn(std::string_view source, std::ptrdiff_t offset);

// Reads the whole file into `out`; 0, or the errno of the step that failed.
int ReadFileBytes(const std::filesystem::path& file, std::string& out);

// How the saved bytes look. Both forms read back the same.
enum class Layout {
    Compact,   // no declaration, no line breaks of our own (log.xml)
    Readable,  // XML declaration, one element a line, indented (config.xml)
};

class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Replace the content by the file / the text. False (with parseError()) when the file
    // is missing, unreadable or not well-formed; the document is then empty. Elements
    // created but not yet appended survive a load.
    bool load(const std::filesystem::path& file);
    bool loadXML(std::string_view text);
    const ParseError& parseError() const { return parseError_; }

    Node createElement(std::string_view name);
    // Makes `element` the root element; an Error when the document already has one.
    Node appendChild(Node element);
    Node lastChild() const { return documentElement(); }
    Node documentElement() const;

    // Paths: absolute ("/settings/task_list/task") or relative to the document ("log/entry").
    NodeList selectNodes(std::string_view path) const;
    Node selectSingleNode(std::string_view path) const;

    std::string xml(Layout layout = Layout::Compact) const;
    // Writes the whole document over `file` in place (keeps the file's owner and mode).
    Result<> save(const std::filesystem::path& file, Layout layout = Layout::Compact) const;
    // Writes to a temporary file beside `file`, flushes it to disk and renames it over `file`:
    // readers see the old or the new file, never a half-written one.
    Result<> saveAtomically(const std::filesystem::path& file, Layout layout = Layout::Compact) const;

private:
    bool adopt(std::unique_ptr<pugi::xml_document> loaded, pugi::xml_parse_result result,
               std::string_view source);
    bool isPending(pugi::xml_node node) const;

    std::unique_ptr<pugi::xml_document> doc_;
    // Created elements wait here until they are appended somewhere; never saved or selected.
    pugi::xml_node pending_;
    ParseError parseError_;
};

}  // namespace plandrel::xml
