#pragma once
// config.xml read as a stream, for a service with a task list too big for a whole tree:
// each /settings/task_list/task element is handed over as the texts of its elements the
// moment it ends, and everything else of the file is kept as text for the XML layer,
// which holds the little that remains (the mail settings) as a tree.
//
// The texts are those the XML layer's tree gives (xml_document.h): all text below an
// element, CDATA included, comments and processing instructions left out, a run of
// whitespace kept only where it is the element's whole content; the first element of a
// path wins. A file the stream cannot read exactly as the tree would (not well-formed, a
// document type declaration, another encoding than an 8-bit one) is left to the tree:
// StreamConfigFile then says so and the caller reads the file whole.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plandrel {

// The elements of one <task> the readers ask for, by their path below the task.
class TaskElementTexts {
public:
    TaskElementTexts();
    // Every path a task field is read from ("name", "interval/sec", ...), in field order.
    static const std::vector<std::string>& Paths();

    std::optional<std::string> text(std::string_view path) const;
    bool has(std::string_view path) const;

    // For the stream: the slot of `path` (-1: not asked for), and its text.
    static int SlotOf(std::string_view parent, std::string_view name);
    std::string* open(int slot);  // nothing when the slot already holds the first match
    void clear();

private:
    std::vector<std::string> texts_;
    std::vector<char> found_;
};

struct StreamedConfig {
    bool streamed = false;  // false: read the file as a whole tree instead
    std::string rest;       // the file without its task elements
};

StreamedConfig StreamConfigFile(const std::filesystem::path& file,
                                const std::function<void(const TaskElementTexts&)>& onTask);

}  // namespace plandrel
