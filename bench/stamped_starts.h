#pragma once
// What the benchmarks that time real starts share: the "name seconds" lines stamp_now
// writes, a start-time task of the task list, and the order statistics they print.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace plandrel::bench {

// "name at" lines written by stamp_now.
inline std::vector<std::pair<std::string, double>> Stamps(const std::filesystem::path& file) {
    std::vector<std::pair<std::string, double>> stamps;
    std::ifstream in(file);
    std::string name;
    double at = 0;
    while (in >> name >> at) stamps.emplace_back(name, at);
    return stamps;
}

// The value at fraction `p` (0 .. 1) of `values`, which are sorted; 0 for none.
inline double Percentile(const std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5))];
}

}  // namespace plandrel::bench
