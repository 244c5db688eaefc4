#pragma once
// The text format node_exporter's textfile collector reads: for each family a "# HELP" and
// a "# TYPE" line, then one line per sample, "name{label="value",...} number". Label values
// and help texts are escaped as the format asks (a backslash, a line break and, in label
// values, a double quote), so no task name can end a line or a label early.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plandrel {

enum class MetricType { Gauge, Counter };

struct MetricSample {
    std::vector<std::pair<std::string, std::string>> labels;  // name, raw value
    std::int64_t value = 0;
};

struct MetricFamily {
    std::string name;  // with its unit suffix ("_seconds", "_total")
    std::string help;
    MetricType type = MetricType::Gauge;
    std::vector<MetricSample> samples;
};

std::string EscapeLabelValue(std::string_view value);
std::string EscapeHelpText(std::string_view help);

// Families without a sample are left out: a metric nobody has is not announced.
std::string RenderExposition(const std::vector<MetricFamily>& families);

}  // namespace plandrel
