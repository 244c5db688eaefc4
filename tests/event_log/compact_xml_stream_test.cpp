// The streaming pass against the tree it stands in for: documents built at random from the
// pieces where the two could part (references, blanks before and after markup, comments,
// instructions, CDATA, both quotes in attributes, empty elements) must come out of the
// streaming pass as the tree saves them. The seed is fixed, so a failure repeats.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>

#include "common/compact_xml_stream.h"
#include "common/unique_fd.h"
#include "common/xml_document.h"

namespace plandrel {
namespace {

class RandomDocuments {
public:
    std::string document() {
        std::string doc = pick({"", "<?xml version=\"1.0\"?>", "<!DOCTYPE log>\n"}) + pick({"", "\n", "\r\n"}) + "<log>";
        doc += text();
        for (int i = below(4); i > 0; --i) doc += element(1) + text();
        return doc + "</log>" + pick({"", "\n", "<!-- end -->"});
    }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    template <std::size_t N>
    std::string pick(const char* const (&choices)[N]) {
        return choices[below(static_cast<int>(N))];
    }
    std::string text() {
        std::string text;
        for (int i = below(4); i > 0; --i)
            text += pick({" ", "\n", "\r\n", "\t", "a", "&amp;", "&lt;", "&gt;", "&#13;", "&#10;", "&#32;", "<!--c-->",
                          "<?pi x?>", "<![CDATA[ x<&]]>", "<![CDATA[]]>", "ä", "&#x1F600;", "'", "\"", ">"});
        return text;
    }
    // An attribute value between `quote`s.
    std::string value(char quote) {
        std::string value;
        for (int i = below(4); i > 0; --i) {
            const std::string piece = pick({" ", "\t", "\n", "\r\n", "a", "&amp;", "&lt;", ">", "&quot;", "'", "\"",
                                            "&#9;", "&#10;", "&#13;", "ä"});
            if (piece != std::string(1, quote)) value += piece;
        }
        return std::string(1, quote) + value + quote;
    }
    std::string element(int depth) {
        const std::string name = pick({"entry", "time", "source", "msg"});
        std::string element = "<" + name;
        for (int i = 0, n = below(3); i < n; ++i) {
            const std::string attribute = std::string(1, static_cast<char>('x' + i));
            element += " " + attribute + "=" + value(below(2) ? '"' : '\'');
        }
        if (below(4) == 0) return element + pick({"/>", " />"});
        element += ">" + text();
        for (int i = depth > 3 ? 0 : below(4); i > 0; --i) element += this->element(depth + 1) + text();
        return element + "</" + name + ">";
    }

    std::mt19937 random_{20270103};
};

std::string Streamed(const std::string& document) {
    char inName[] = "/tmp/compact-in-XXXXXX";
    char outName[] = "/tmp/compact-out-XXXXXX";
    const UniqueFd in(::mkstemp(inName));
    const UniqueFd out(::mkstemp(outName));
    ::unlink(inName);
    ::unlink(outName);
    EXPECT_EQ(::write(in.get(), document.data(), document.size()), static_cast<ssize_t>(document.size()));
    const auto written = WriteCompactXml(in.get(), document.size(), {}, out.get(), "log");
    EXPECT_TRUE(written) << written.error();
    if (!written || written.value().status != CompactXmlStatus::Written) return {};
    std::string bytes(static_cast<std::size_t>(written.value().size), '\0');
    EXPECT_EQ(::pread(out.get(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(written.value().sameAsInput, bytes == document);
    return bytes;
}

TEST(CompactXmlStream, RandomDocumentsComeOutAsTheTreeSavesThem) {
    RandomDocuments documents;
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string document = documents.document();
        xml::Document tree;
        ASSERT_TRUE(tree.loadXML(document)) << document;
        const std::string streamed = Streamed(document);
        ASSERT_FALSE(streamed.empty()) << document;
        // With a child added last, the two deliberate differences at the root (its end
        // tag when empty, whitespace as its whole content) no longer show.
        tree.documentElement().appendChild(tree.createElement("z"));
        ASSERT_TRUE(streamed.ends_with("</log>"));
        if (streamed == "<log></log>") continue;  // an empty or blank root
        EXPECT_EQ(streamed.substr(0, streamed.size() - 6) + "<z/></log>", tree.xml(xml::Layout::Compact)) << document;
        ++compared;
    }
    EXPECT_GT(compared, 2000);  // the generator still makes documents with content
}

}  // namespace
}  // namespace plandrel
