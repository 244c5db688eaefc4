/*
 * Builds metrics text by appending to one buffer. Label values and help texts share one escaping
 * loop, which differs only in whether a double quote is escaped. The text class reserves bytes
 * through Room and copies into them, so its string may be longer than what is written; text() and
 * take() cut it to used_ first. Metric and label names go in unescaped.
 */
#include "service/metrics/exposition_format.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace plandrel {

namespace {

void AppendEscaped(std::string& out, std::string_view text, bool quote) {
    const std::string_view special = quote ? std::string_view("\\\n\"") : std::string_view("\\\n");
    // Runs without anything to escape go in whole: most names have none at all.
    for (std::size_t at = 0; at < text.size();) {
        // With nothing left to escape, find_first_of gives npos; min turns that into the end of
        // the text, so the last run is still copied.
        const std::size_t next = std::min(text.find_first_of(special, at), text.size());
        out.append(text, at, next - at);
        if (next == text.size()) break;
        // `special` holds nothing else, so what is neither a line break nor a quote is a
        // backslash.
        out += text[next] == '\n' ? "\\n" : text[next] == '"' ? "\\\"" : "\\\\";
        at = next + 1;
    }
}

std::string Escaped(std::string_view text, bool quote) {
    std::string escaped;
    escaped.reserve(text.size());
    AppendEscaped(escaped, text, quote);
    return escaped;
}

std::string_view TypeWord(MetricType type) { return type == MetricType::Counter ? "counter" : "gauge"; }

}  // namespace

std::string EscapeLabelValue(std::string_view value) { return Escaped(value, true); }

std::string EscapeHelpText(std::string_view help) { return Escaped(help, false); }

std::string LabelSet(std::initializer_list<MetricLabel> labels) {
    std::string text;
    AppendLabelSet(text, labels);
    return text;
}

void AppendLabelSet(std::string& out, std::initializer_list<MetricLabel> labels) {
    if (labels.size() == 0) return;
    out += '{';
    bool first = true;
    for (const MetricLabel& label : labels) {
        if (!first) out += ',';
        first = false;
        out.append(label.name).append("=\"");
        AppendEscaped(out, label.value, true);
        out += '"';
    }
    out += '}';
}

char* ExpositionText::Room(std::size_t bytes) {
    // Grows by at least 64 KiB: 10 bytes into an empty buffer make it 65,536 long. Growing can
    // move the text, so a returned pointer holds only until the next call.
    if (used_ + bytes > text_.size()) text_.resize(std::max(used_ + bytes, text_.size() + (std::size_t{64} << 10)));
    char* at = text_.data() + used_;
    used_ += bytes;
    return at;
}

void ExpositionText::Append(std::string_view piece) { std::memcpy(Room(piece.size()), piece.data(), piece.size()); }

void ExpositionText::Family(std::string_view name, std::string_view help, MetricType type) {
    const std::string escapedHelp = EscapeHelpText(help);
    for (const std::string_view piece : {std::string_view("# HELP "), name, std::string_view(" "),
                                         std::string_view(escapedHelp), std::string_view("\n# TYPE "), name,
                                         std::string_view(" "), TypeWord(type), std::string_view("\n")})
        Append(piece);
}

void ExpositionText::Sample(std::string_view name, std::string_view labels, std::int64_t value) {
    Sample(name, labels, {}, value);
}

void ExpositionText::Sample(std::string_view name, std::string_view sharedLabels, std::string_view moreLabels,
                            std::int64_t value) {
    // The longest value, -9223372036854775808, has 20 characters, so to_chars cannot run out of
    // room.
    char number[24];
    const std::size_t digits = static_cast<std::size_t>(std::to_chars(number, number + sizeof number, value).ptr - number);
    // The 2 are the space before the number and the line break after it.
    char* out = Room(name.size() + sharedLabels.size() + moreLabels.size() + digits + 2);
    for (const std::string_view piece : {name, sharedLabels, moreLabels}) {
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    }
    *out++ = ' ';
    std::memcpy(out, number, digits);
    out[digits] = '\n';
}

}  // namespace plandrel
