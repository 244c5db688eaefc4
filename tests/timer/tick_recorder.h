#pragma once
// Records what a Lonticker raises, stamped with the manual hub's clock in whole seconds.

#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "timer/lonticker.h"

namespace plandrel::test {

struct TickRecorder {
    struct Event {
        std::int64_t atSecond;
        std::string what;  // "timer" or "cd d:h:m:s" (years, months, weeks always checked 0)
        bool operator==(const Event&) const = default;
    };

    TickRecorder(Lonticker& timer, std::shared_ptr<TickHub> hub, bool listenToCountDown)
        : hub_(std::move(hub)) {
        if (listenToCountDown) {
            QObject::connect(&timer, &Lonticker::CountDown, &context_,
                             [this](int y, int mo, int w, int d, int h, int mi, int s) {
                                 if (y != 0 || mo != 0 || w != 0) anomaly = "nonzero y/m/w";
                                 Add("cd " + std::to_string(d) + ":" + std::to_string(h) + ":" +
                                     std::to_string(mi) + ":" + std::to_string(s));
                             });
        }
        QObject::connect(&timer, &Lonticker::Timer, &context_, [this] { Add("timer"); });
    }

    std::vector<std::int64_t> TimerSeconds() const {
        std::vector<std::int64_t> seconds;
        for (const auto& e : events)
            if (e.what == "timer") seconds.push_back(e.atSecond);
        return seconds;
    }

    std::vector<Event> events;
    std::string anomaly;  // set when an impossible argument was seen

private:
    void Add(std::string what) {
        events.push_back({std::chrono::duration_cast<std::chrono::seconds>(hub_->Now()).count(),
                          std::move(what)});
    }
    std::shared_ptr<TickHub> hub_;
    QObject context_;
};

// Moves the manual clock second by second, as the event loop would.
inline void AdvanceSeconds(TickHub& hub, std::int64_t seconds) {
    for (std::int64_t i = 0; i < seconds; ++i) hub.Advance(std::chrono::seconds(1));
}

}  // namespace plandrel::test
