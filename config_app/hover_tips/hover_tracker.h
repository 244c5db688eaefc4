#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace plandrel {

// Watches one control and reports the pointer's passes over it: one mouseOver when it
// enters, one mouseOut when it leaves (or when the control disappears under it).
class HoverTracker : public QObject {
    Q_OBJECT
public:
    explicit HoverTracker(QObject* parent = nullptr) : QObject(parent) {}
    ~HoverTracker() override { setTrackObject(nullptr); }

    QWidget* trackObject() const { return control_; }
    // A control starts tracking; nullptr stops it and lets the control go.
    void setTrackObject(QWidget* control);
    bool tracking() const { return control_ != nullptr; }

signals:
    void mouseOver();
    void mouseOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startTracking();
    void stopTracking();

    QPointer<QWidget> control_;
    bool pointerInside_ = false;
};

}  // namespace plandrel
