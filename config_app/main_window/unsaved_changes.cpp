/*
 * Stores the new value before signalling, so slots called directly already read it.
 */
#include "config_app/main_window/unsaved_changes.h"

namespace plandrel {

void UnsavedChanges::setHasChanged(bool value) {
    const bool turnsOn = value && !hasChanged_;
    hasChanged_ = value;
    if (turnsOn) emit hasChangedRaised();
}

}  // namespace plandrel
