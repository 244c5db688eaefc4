#pragma once
// A clock the test sets.
#include "common/clock.h"

namespace plandrel::testing {

class FakeClock final : public Clock {
public:
    LocalMoment Now() const override { return now; }
    LocalMoment now{};
};

}  // namespace plandrel::testing
