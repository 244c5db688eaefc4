#pragma once
// Polls a condition with a hard bound, for tests that wait on real processes.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <QCoreApplication>

namespace plandrel::testing {

// `processEvents` false: the event loop is left alone meanwhile, for a test that needs
// something to happen before the loop hears of it.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10), bool processEvents = true) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (processEvents) QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline bool WaitForFile(const std::filesystem::path& file,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // A file can exist before its writer has filled it.
    return WaitUntil([&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0; }, limit);
}

}  // namespace plandrel::testing
