#pragma once
// The last lines a program wrote, for the log entry that says how it ended: at most ten
// lines and at most 2,000 characters, the newest kept when something has to go.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace plandrel {

class OutputTail {
public:
    static constexpr std::size_t kLines = 10;
    static constexpr std::size_t kCharacters = 2000;

    void add(std::string_view line);
    // The lines joined by line breaks, oldest first; cut at the front to the character cap.
    std::string text() const;
    bool empty() const { return count_ == 0; }

private:
    std::array<std::string, kLines> lines_;
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

}  // namespace plandrel
