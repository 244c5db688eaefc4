#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "config_app/hover_tips/tip_table.h"

class QWidget;

namespace plandrel {

class BalloonWidget;
class HoverTracker;
class MainWindow;

// Balloon tips and the hover behaviours of the main window: one tracker per explained
// control, the single balloon on screen, and the one-line button description lblBtnDesc.
class HoverTips : public QObject {
    Q_OBJECT
public:
    explicit HoverTips(MainWindow& window);
    ~HoverTips() override;

    // Attaches a tracker to every explained control of the main window.
    void enableMouseTracking();
    // Detaches and releases every tracker; safe when controls are already gone.
    void disableMouseTracking();
    bool isTracking() const { return !trackers_.empty(); }

    // A tracker for a control of another window (the service account window): its balloon
    // follows the same rules. The caller owns the tracker; dropping it stops tracking.
    std::unique_ptr<HoverTracker> trackControl(QWidget* control, std::function<std::optional<TipIds>()> tip);

    // Does nothing while a balloon is shown.
    void ShowBalloonTip(ConfigText title, ConfigText text, QWidget* anchor);
    void HideBalloonTip();
    bool BalloonShown() const { return balloonShown_; }
    void setBalloonShown(bool shown) { balloonShown_ = shown; }
    int BalloonId() const { return balloonId_; }
    BalloonWidget& balloon() const { return *balloon_; }

    void ClearButtonDescription();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void track(QWidget* control, std::function<void()> over, std::function<void()> out);
    void onMouseOver(QWidget* control, const std::optional<TipIds>& tip);
    void onMouseOut(QWidget* control);
    bool isPassive(QWidget* widget) const;
    void watchPassive(QWidget* area);

    MainWindow& window_;
    BalloonWidget* balloon_;
    std::vector<std::unique_ptr<HoverTracker>> trackers_;
    std::vector<QPointer<QWidget>> passiveAreas_;  // watched for the pointer entering
    bool balloonShown_ = false;
    int balloonId_ = 0;
};

}  // namespace plandrel
