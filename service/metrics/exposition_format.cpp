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
        const std::size_t next = std::min(text.find_first_of(special, at), text.size());
        out.append(text, at, next - at);
        if (next == text.size()) break;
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
    if (labels.size() == 0) return text;
    text += '{';
    for (const MetricLabel& label : labels) {
        if (text.size() > 1) text += ',';
        text.append(label.name).append("=\"");
        AppendEscaped(text, label.value, true);
        text += '"';
    }
    text += '}';
    return text;
}

void ExpositionText::Family(std::string_view name, std::string_view help, MetricType type) {
    text_.append("# HELP ").append(name).append(" ");
    AppendEscaped(text_, help, false);
    text_.append("\n# TYPE ").append(name).append(" ").append(TypeWord(type)).append("\n");
}

void ExpositionText::Sample(std::string_view name, std::string_view labels, std::int64_t value) {
    Sample(name, labels, {}, value);
}

void ExpositionText::Sample(std::string_view name, std::string_view sharedLabels, std::string_view moreLabels,
                            std::int64_t value) {
    char number[24];
    const std::size_t digits = static_cast<std::size_t>(std::to_chars(number, number + sizeof number, value).ptr - number);
    // The line grows the text once and is copied in piece by piece: a write with 1,000 tasks
    // has some 13,000 lines, and each append of its own checks and moves the end again.
    const std::size_t at = text_.size();
    text_.resize(at + name.size() + sharedLabels.size() + moreLabels.size() + digits + 2);
    char* out = text_.data() + at;
    for (const std::string_view piece : {name, sharedLabels, moreLabels}) {
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    }
    *out++ = ' ';
    std::memcpy(out, number, digits);
    out[digits] = '\n';
}

}  // namespace plandrel
