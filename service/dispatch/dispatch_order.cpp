#include "service/dispatch/dispatch_order.h"

namespace plandrel {

DispatchOrder::Place DispatchOrder::Reserve() {
    places_.emplace_back();
    return first_ + places_.size() - 1;
}

void DispatchOrder::Fill(Place place, Step step) {
    if (place < first_ || place - first_ >= places_.size()) return;
    places_[place - first_] = std::move(step);
    if (running_) return;  // a step is running: the loop below comes to this one
    running_ = true;
    while (!places_.empty() && places_.front()) {
        Step next = std::move(*places_.front());
        places_.pop_front();
        ++first_;
        next();
    }
    running_ = false;
}

}  // namespace plandrel
