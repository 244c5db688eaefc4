#pragma once
// The schedule controls of the task page: the interval, start-time and stop-time groups
// with their switches, the two-digit time fields, the start-day presets and day boxes,
// and the checks that turn each time group into valid numbers.
//
// The rules attach to an existing page, so the page's layout and its behaviour stay in
// separate files.

#include <array>
#include <functional>

#include <QObject>
#include <QString>

#include "resources/config_text.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace plandrel {

class TaskPage;

// "Only digits, and at least one of them."
bool IsDigitsOnly(const QString& text);

struct TimeGroupControls {
    QCheckBox* toggle = nullptr;
    QLabel* label = nullptr;
    QLineEdit* hour = nullptr;
    QLineEdit* minute = nullptr;
    QLineEdit* second = nullptr;
};

class ScheduleInputRules : public QObject {
    Q_OBJECT
public:
    // `page` holds the controls; `setChanged` marks unsaved changes.
    ScheduleInputRules(TaskPage& page, std::function<void()> setChanged);

    // The switch reactions. They run on every change of a switch; the window also runs
    // them once after loading so that the fields match the boxes.
    void IntervalSwitchReaction();
    void StartTimeSwitchReaction();
    void StopTimeSwitchReaction();
    void AdvancedSwitchReaction();

    // Each group check appends its messages (each followed by a line break) to
    // `messages`, fills empty fields with "00", leaves the focus in the last invalid
    // field, and returns true when the group is valid.
    bool CheckIntervalFields(QString& messages);
    bool CheckStartTimeFields(QString& messages);
    bool CheckStopTimeFields(QString& messages);

    const TimeGroupControls& interval() const { return interval_; }
    const TimeGroupControls& startTime() const { return start_; }
    const TimeGroupControls& stopTime() const { return stop_; }
    const std::array<QCheckBox*, 7>& dayBoxes() const { return days_; }

private:
    struct FieldRule {
        QLineEdit* field;
        int limit;
        ConfigText message;
    };
    bool CheckGroup(const std::array<FieldRule, 3>& rules, QString& messages);
    void ApplyGroupEnabled(const TimeGroupControls& group, bool enabled);
    void WireTwoDigitMoves(const TimeGroupControls& group);
    void ChoosePreset(QRadioButton* preset, const std::array<bool, 7>& days);

    TimeGroupControls interval_;
    TimeGroupControls start_;
    TimeGroupControls stop_;
    QCheckBox* advanced_ = nullptr;
    QRadioButton* workDays_ = nullptr;
    QRadioButton* weekend_ = nullptr;
    QRadioButton* daily_ = nullptr;
    QRadioButton* custom_ = nullptr;
    std::array<QCheckBox*, 7> days_{};
    std::function<void()> setChanged_;
    bool applyingPreset_ = false;
};

}  // namespace plandrel
