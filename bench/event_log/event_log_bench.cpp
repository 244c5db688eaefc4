// Appending one entry to logs of 1,000 and 1,000,000 entries; budget: the big log costs
// at most 3 times the small one. Also the reader on 100,000 entries, and the plain
// load-extend-save on 1,000 entries for scale.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "common/event_log.h"
#include "common/xml_document.h"

namespace plandrel {
namespace {

std::filesystem::path Scratch() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "eventlog-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return dir;
}

EventLogEntry Sample(std::size_t i) {
    return {"14.12.2026 23:23:15", "Task " + std::to_string(i % 50), "Ausgeführt"};
}

std::filesystem::path LogOf(std::size_t entries) {
    const auto file = Scratch() / ("log-" + std::to_string(entries) + ".xml");
    if (!std::filesystem::exists(file)) {
        std::vector<EventLogEntry> all;
        all.reserve(entries);
        for (std::size_t i = 0; i < entries; ++i) all.push_back(Sample(i));
        if (!RewriteLog(file, all)) std::abort();
    }
    return file;
}

std::map<std::string, double> secondsPerCall;

void BM_Append(benchmark::State& state) {
    const auto entries = static_cast<std::size_t>(state.range(0));
    const auto file = LogOf(entries);
    double total = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = AppendLogEntry(file, Sample(i++));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!result || result.way != EventLogWriteWay::AppendedInPlace) {
            state.SkipWithError("append did not go in place");
            break;
        }
        total += took.count();
        state.SetIterationTime(took.count());
    }
    if (state.iterations() > 0)
        secondsPerCall["append/" + std::to_string(entries)] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Append)->Arg(1000)->Arg(1000000)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);

void BM_NaiveLoadExtendSave(benchmark::State& state) {
    const auto file = LogOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        xml::Document document;
        if (!document.load(file)) std::abort();
        xml::Node entry = document.createElement("entry");
        entry.appendChild(document.createElement("time")).setText("14.12.2026 23:23:15");
        entry.appendChild(document.createElement("source")).setText("Task");
        entry.appendChild(document.createElement("msg")).setText("Ausgeführt");
        document.documentElement().appendChild(entry);
        if (!document.save(Scratch() / "naive.xml")) std::abort();
    }
}
BENCHMARK(BM_NaiveLoadExtendSave)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ReadLog(benchmark::State& state) {
    const auto file = LogOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const EventLogReading reading = ReadLog(file);
        if (reading.status != EventLogReadStatus::Read) std::abort();
        benchmark::DoNotOptimize(reading.entries.data());
    }
}
BENCHMARK(BM_ReadLog)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plandrel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto small = plandrel::secondsPerCall.find("append/1000");
    const auto big = plandrel::secondsPerCall.find("append/1000000");
    if (small != plandrel::secondsPerCall.end() && big != plandrel::secondsPerCall.end()) {
        const double ratio = big->second / small->second;
        std::printf("\nappend one entry: %.4f ms at 1,000 entries, %.4f ms at 1,000,000 entries\n",
                    small->second * 1e3, big->second * 1e3);
        std::printf("ratio 1,000,000 / 1,000: %.2f  budget 3.0  %s\n", ratio,
                    ratio <= 3.0 ? "within" : "OVER");
    }
    std::error_code ignored;
    std::filesystem::remove_all(plandrel::Scratch(), ignored);
    benchmark::Shutdown();
    return 0;
}
