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

#include "bench/order_statistics.h"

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

}  // namespace plandrel::bench
