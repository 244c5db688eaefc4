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

// A flag 2 task due every day at the local time `at`.
inline std::string StartTimeTask(const std::string& name, const std::string& exe, const std::string& param,
                                 const std::tm& at) {
    return "<task><name>" + name + "</name><exe>" + exe + "</exe><param>" + param +
           "</param><visible>0</visible><type>0</type><flag>2</flag>"
           "<interval><sec>-1</sec><min>-1</min><hour>-1</hour></interval><start><sec>" +
           std::to_string(at.tm_sec) + "</sec><min>" + std::to_string(at.tm_min) + "</min><hour>" +
           std::to_string(at.tm_hour) +
           "</hour></start><stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop><day>1,1,1,1,1,1,1</day></task>";
}

// The value at fraction `p` (0 .. 1) of `values`, which are sorted; 0 for none.
inline double Percentile(const std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5))];
}

}  // namespace plandrel::bench
