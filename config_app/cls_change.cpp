/*
 * Stores the flag, then signals only when it goes from false to true.
 */
#include "config_app/cls_change.h"

namespace plandrel {

void clsChange::setHasChanged(bool value) {
    const bool turnsOn = value && !hasChanged_;
    hasChanged_ = value;
    if (turnsOn) emit hasChangedRaised();
}

}  // namespace plandrel
