/*
 * Condenses the load report by recognising the "missing element" lines that concern the window
 * state and merging them into one. A line is recognised by matching it against the same text
 * pattern that words such problems, which yields the element's name. Other lines pass through in
 * their order.
 */
#include "config_app/settings/load_problem_lines.h"

#include <optional>
#include <string_view>

#include "common/config_names.h"
#include "common/shared_text.h"
#include "common/string_table.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

// The element a "missing element" line names when it lies in the window state; nothing for
// every other line.
std::optional<std::string> MissingWindowElement(const std::string& problem) {
    // The pattern is split around its %1, so whatever stands between the two halves in a problem
    // line is the element's path.
    const std::string pattern = SharedStrings().text(SharedText::ElementMissing);
    const auto placeholder = pattern.find("%1");
    if (placeholder == std::string_view::npos) return std::nullopt;
    const std::string before = pattern.substr(0, placeholder);
    const std::string after = pattern.substr(placeholder + 2);
    // The length test comes first: it keeps the subtraction below from wrapping and the two halves
    // from overlapping in a short line.
    if (problem.size() < before.size() + after.size() || problem.compare(0, before.size(), before) != 0 ||
        problem.compare(problem.size() - after.size(), after.size(), after) != 0)
        return std::nullopt;
    const std::string path = problem.substr(before.size(), problem.size() - before.size() - after.size());
    const std::string front = std::string(config_names::kAbsoluteFrontSettingsPath) + "/";
    // Direct children only: "/settings/front_settings/daily" yields "daily", while a path with a
    // further slash is left as its own line.
    if (path.compare(0, front.size(), front) != 0 || path.find('/', front.size()) != std::string::npos) return std::nullopt;
    return path.substr(front.size());
}

}  // namespace

std::vector<std::string> JoinMissingWindowElements(std::vector<std::string> problems) {
    std::vector<std::string> joined;
    std::string names;
    std::size_t missing = 0;
    std::size_t firstAt = 0;
    for (std::string& problem : problems) {
        if (const auto element = MissingWindowElement(problem)) {
            if (missing++ == 0) {
                firstAt = joined.size();
                joined.push_back(problem);  // stays as it is when it is the only one
            }
            names += (names.empty() ? "\"" : ", \"") + *element + "\"";
            continue;
        }
        joined.push_back(std::move(problem));
    }
    if (missing >= 2) {
        // The index still fits, because lines are only ever appended after it was taken.
        joined[firstAt] = FillPlaceholders(ConfigStrings().text(ConfigText::ElementsMissing),
                                           {config_names::kAbsoluteFrontSettingsPath, names});
    }
    return joined;
}

}  // namespace plandrel
