#pragma once
// Reads a document once, front to back, and writes the bytes that loading it into an
// xml::Document and saving it compactly would give: elements, attributes, text and
// CDATA sections; no declaration, document type, comments or processing instructions;
// whitespace between elements dropped unless it is an element's only content. Two
// differences, both so that a child can be written over the root's end tag and the file
// still be what saving gives: an empty root keeps its end tag ("<log></log>", not
// "<log/>"), and whitespace is never the root's content. Holds a
// read buffer, a write buffer and the names of the open elements, whatever the size of
// the document, so a log of a million entries costs no more memory than one of ten.
//
// The parser is expat, which is stricter than the document loader: it refuses what XML
// does not allow (undeclared entities, a repeated attribute, bytes that are not UTF-8 in
// a document that declares no other encoding). Entities of an internal document type
// are expanded.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace plandrel {

enum class CompactXmlStatus {
    Written,        // well-formed with the expected root: `out` holds the compact form
    NotWellFormed,  // `reason` says where and why
    OtherRoot,      // well-formed so far, but the root element has another name: stopped there
};

struct CompactXml {
    CompactXmlStatus status = CompactXmlStatus::NotWellFormed;
    std::uint64_t size = 0;            // bytes written
    std::uint64_t lastChildStart = 0;  // where the root's last child element starts in the output; 0: none
    bool sameAsInput = false;          // the output is byte for byte the input (with the suffix)
    std::string reason;
};

// Parses the first `inLength` bytes of `in` (read with pread, from offset 0) followed by
// `suffix`, and writes the compact form to `out`. Fails only when reading or writing
// fails (with the errno); a document that does not qualify is a success with its status.
Result<CompactXml> WriteCompactXml(int in, std::uint64_t inLength, std::string_view suffix, int out,
                                   std::string_view rootName);

}  // namespace plandrel
