#include "service/metrics/exposition_format.h"

namespace plandrel {

namespace {

std::string Escape(std::string_view text, bool quote) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '\\') escaped += "\\\\";
        else if (c == '\n') escaped += "\\n";
        else if (quote && c == '"') escaped += "\\\"";
        else escaped += c;
    }
    return escaped;
}

std::string_view TypeWord(MetricType type) { return type == MetricType::Counter ? "counter" : "gauge"; }

}  // namespace

std::string EscapeLabelValue(std::string_view value) { return Escape(value, true); }

std::string EscapeHelpText(std::string_view help) { return Escape(help, false); }

std::string RenderExposition(const std::vector<MetricFamily>& families) {
    std::string text;
    for (const MetricFamily& family : families) {
        if (family.samples.empty()) continue;
        text += "# HELP " + family.name + ' ' + EscapeHelpText(family.help) + '\n';
        text += "# TYPE " + family.name + ' ';
        text += TypeWord(family.type);
        text += '\n';
        for (const MetricSample& sample : family.samples) {
            text += family.name;
            if (!sample.labels.empty()) {
                text += '{';
                for (std::size_t i = 0; i < sample.labels.size(); ++i) {
                    if (i > 0) text += ',';
                    text += sample.labels[i].first + "=\"" + EscapeLabelValue(sample.labels[i].second) + '"';
                }
                text += '}';
            }
            text += ' ' + std::to_string(sample.value) + '\n';
        }
    }
    return text;
}

}  // namespace plandrel
