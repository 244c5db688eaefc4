#pragma once
// The text format node_exporter's textfile collector reads: for each family a "# HELP" and
// a "# TYPE" line, then one line per sample, "name{label="value",...} number". Label values
// and help texts are escaped as the format asks (a backslash, a line break and, in label
// values, a double quote), so no task name can end a line or a label early.
//
// The text is appended to piece by piece: with 1,000 tasks it is some 600 kB and is made
// again for every write, so a label set that serves several samples is rendered once.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace plandrel {

enum class MetricType { Gauge, Counter };

struct MetricLabel {
    std::string_view name;
    std::string_view value;  // raw; escaped when rendered
};

std::string EscapeLabelValue(std::string_view value);
std::string EscapeHelpText(std::string_view help);
// `{name="value",...}`; empty for no label.
std::string LabelSet(std::initializer_list<MetricLabel> labels);
// The same at the end of `out`.
void AppendLabelSet(std::string& out, std::initializer_list<MetricLabel> labels);

class ExpositionText {
public:
    explicit ExpositionText(std::size_t expectedBytes = 0) { text_.reserve(expectedBytes); }

    // The HELP and TYPE lines; the family's samples follow. A family nobody has a sample of
    // is best not begun.
    void Family(std::string_view name, std::string_view help, MetricType type);
    // `labels` as LabelSet renders them; or, for samples that share the first labels, the
    // shared part without its closing brace and the rest ending with it.
    void Sample(std::string_view name, std::string_view labels, std::int64_t value);
    void Sample(std::string_view name, std::string_view sharedLabels, std::string_view moreLabels, std::int64_t value);

    const std::string& text() {
        text_.resize(used_);
        return text_;
    }
    std::string take() {
        text_.resize(used_);
        used_ = 0;
        return std::move(text_);
    }

private:
    // Room for `bytes` more at the end, where the caller writes them.
    char* Room(std::size_t bytes);
    void Append(std::string_view piece);

    // The text is grown ahead in large steps and filled up to `used_`: a write with 1,000
    // tasks has some 13,000 lines, and growing it for each of them costs as much as the
    // copying.
    std::string text_;
    std::size_t used_ = 0;
};

}  // namespace plandrel
