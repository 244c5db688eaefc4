// Feeds arbitrary bytes to the readers that take outside input: the XML load (config.xml,
// log.xml and the downloaded update description all go through it) and the stored password
// text reader. Any crash, sanitizer report or broken invariant below is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "common/hex_text.h"
#include "common/xml_document.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void exerciseHex(std::string_view text) {
    const plandrel::Bytes bytes = plandrel::HexToBytes(text);
    require(bytes.size() == (text.size() + 1) / 2);
    const std::string hex = plandrel::BytesToHex(bytes);
    require(hex.size() == bytes.size() * 2);
    require(plandrel::HexToBytes(hex) == bytes);
}

void exerciseReaders(const plandrel::xml::Document& doc) {
    using plandrel::xml::Node;
    for (const char* path : {"/settings/task_list/task", "/log", "log/entry", "settings/front_settings"}) {
        for (const Node node : doc.selectNodes(path)) {
            try {
                (void)node.text();
                (void)node.selectSingleNode("name").text();
                (void)node.selectSingleNode("interval/sec").text();
                (void)node.selectNodes("login/usr").length();
            } catch (const plandrel::xml::NothingError&) {
                // what a reader's own handler would catch
            }
        }
    }
    (void)doc.documentElement().name();
}

// Whatever was loaded, what we write must load again, and from then on saving what was
// read gives the same bytes. The first rewrite may still normalise a hostile input: text
// made only of blanks written as character references beside other children, for example,
// is written as plain blanks, which XML then treats as layout.
void exerciseWriter(const plandrel::xml::Document& doc) {
    for (const auto layout : {plandrel::xml::Layout::Compact, plandrel::xml::Layout::Readable}) {
        const std::string first = doc.xml(layout);
        plandrel::xml::Document again;
        require(again.loadXML(first));
        const std::string second = again.xml(layout);
        plandrel::xml::Document third;
        require(third.loadXML(second));
        require(third.xml(layout) == second);
    }
}

bool loadThroughFile(plandrel::xml::Document& doc, std::string_view bytes) {
    const int fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd < 0) return doc.loadXML(bytes);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool loaded = doc.load("/proc/self/fd/" + std::to_string(fd));
    ::close(fd);
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    exerciseHex(input);

    plandrel::xml::Document fromText;
    const bool textLoaded = fromText.loadXML(input);
    require(textLoaded == (fromText.parseError().code == 0));
    require(textLoaded || !fromText.parseError().reason.empty());

    plandrel::xml::Document fromFile;
    require(loadThroughFile(fromFile, input) == textLoaded);
    if (!textLoaded) return 0;

    exerciseReaders(fromText);
    exerciseWriter(fromText);
    return 0;
}
