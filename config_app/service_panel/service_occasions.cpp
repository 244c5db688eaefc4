#include "config_app/service_panel/service_occasions.h"

#include <memory>
#include <utility>

namespace plandrel {

void ServiceOccasions::add(Occasion occasion) {
    waiting_.push_back(std::move(occasion));
    if (!underWay_) beginNext();
}

void ServiceOccasions::beginNext() {
    underWay_ = !waiting_.empty();
    if (!underWay_) return;
    const Occasion next = std::move(waiting_.front());
    waiting_.pop_front();
    // A second "over" from the same occasion must not begin a later one early.
    auto ended = std::make_shared<bool>(false);
    next([this, ended] {
        if (std::exchange(*ended, true)) return;
        beginNext();
    });
}

}  // namespace plandrel
