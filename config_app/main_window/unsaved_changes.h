#pragma once
#include <QObject>

namespace plandrel {

// The window's unsaved-changes flag. Only the step from "no changes" to "changes" is an
// event: the save button's picture follows that step, and repeated edits stay quiet.
class UnsavedChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool hasChanged() const { return hasChanged_; }
    void setHasChanged(bool value);

signals:
    // Raised when hasChanged turns from false to true.
    void hasChangedRaised();

private:
    bool hasChanged_ = false;
};

}  // namespace plandrel
