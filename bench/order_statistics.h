#pragma once
// The order statistics the benchmarks print and judge.
#include <algorithm>
#include <vector>

namespace plandrel::bench {

// The value at fraction `p` (0 .. 1) of `values`, which are sorted; 0 for none.
inline double Percentile(const std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5))];
}

// The middle value of `values` in any order (of an even count, the upper one); 0 for none.
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace plandrel::bench
