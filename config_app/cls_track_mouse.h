#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace plandrel {

// Watches one control and reports the pointer's passes over it: one MouseOver when it
// enters, one MouseOut when it leaves (or when the control disappears under it).
class clsTrackMouse : public QObject {
    Q_OBJECT
public:
    explicit clsTrackMouse(QObject* parent = nullptr) : QObject(parent) {}
    ~clsTrackMouse() override { setTrackObject(nullptr); }

    QWidget* TrackObject() const { return control_; }
    // A control starts tracking; nullptr stops it and lets the control go.
    void setTrackObject(QWidget* control);
    bool tracking() const { return control_ != nullptr; }

signals:
    void MouseOver();
    void MouseOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartTracking();
    void StopTracking();

    QPointer<QWidget> control_;
    bool pointerInside_ = false;
};

}  // namespace plandrel
