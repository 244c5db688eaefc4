#pragma once
// The task list's monitor asks the service as the log page's timer would, until `condition`
// holds (bounded).
#include <functional>

#include <QTest>

#include "config_app/task_page/task_health_monitor.h"

namespace plandrel::testing {

inline bool RefreshUntil(TaskHealthMonitor& monitor, const std::function<bool()>& condition) {
    return QTest::qWaitFor(
        [&] {
            monitor.refresh();
            return condition();
        },
        15000);
}

}  // namespace plandrel::testing
