#include "config_app/task_page/schedule_input_rules.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "common/string_table.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/field_look.h"
#include "resources/config_text.h"

namespace plandrel {
namespace {

void FocusAndSelect(QLineEdit* field) {
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

}  // namespace

bool IsDigitsOnly(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

ScheduleInputRules::ScheduleInputRules(TaskPage& page, std::function<void()> setChanged)
    : QObject(&page), setChanged_(std::move(setChanged)) {
    interval_ = {page.optIntervall, page.lblStartTime2, page.txtIntHour, page.txtIntMinute, page.txtIntSecond};
    start_ = {page.optStartTime, page.lblStartTime, page.txtStartHour, page.txtStartMinute, page.txtStartSecond};
    stop_ = {page.optStopTime, page.lblStopTime, page.txtStopHour, page.txtStopMinute, page.txtStopSecond};
    advanced_ = page.optAdvancedSettings;
    workDays_ = page.optWorkDays;
    weekend_ = page.optWeekend;
    daily_ = page.optDaily;
    custom_ = page.optCustom;
    days_ = page.dayBoxes();

    // At most one preset is selected, and at the start none is: an exclusive group
    // would not let the selection be cleared again, so exclusivity is kept by hand.
    for (QRadioButton* preset : {workDays_, weekend_, daily_, custom_}) preset->setAutoExclusive(false);

    // Every switch reacts to a change of its state, by the user or by code (loading the
    // settings, clearing the fields after an add), so fields always match their switch.
    const auto react = [this](QCheckBox* box, void (ScheduleInputRules::*reaction)()) {
        connect(box, &QCheckBox::toggled, this, [this, reaction] {
            (this->*reaction)();
            setChanged_();
        });
    };
    react(interval_.toggle, &ScheduleInputRules::IntervalSwitchReaction);
    react(start_.toggle, &ScheduleInputRules::StartTimeSwitchReaction);
    react(stop_.toggle, &ScheduleInputRules::StopTimeSwitchReaction);
    react(advanced_, &ScheduleInputRules::AdvancedSwitchReaction);
    const auto preset = [this](QRadioButton* button, std::array<bool, 7> days) {
        connect(button, &QRadioButton::toggled, this, [this, button, days](bool on) {
            if (on) ChoosePreset(button, days);
        });
    };
    preset(workDays_, {true, true, true, true, true, false, false});
    preset(weekend_, {false, false, false, false, false, true, true});
    preset(daily_, {true, true, true, true, true, true, true});
    connect(custom_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) ChoosePreset(custom_, {});
    });
    // Presets behave as option buttons: a click on the selected one keeps it selected.
    for (QRadioButton* button : {workDays_, weekend_, daily_, custom_}) {
        connect(button, &QRadioButton::clicked, this, [button](bool on) {
            if (!on) button->setChecked(true);
        });
    }
    // A changed day box, by the user or by code, makes the choice a custom one.
    for (QCheckBox* day : days_) {
        connect(day, &QCheckBox::toggled, this, [this] {
            if (!applyingPreset_) ChoosePreset(custom_, {});
        });
    }
    for (const TimeGroupControls* group : {&interval_, &start_, &stop_}) WireTwoDigitMoves(*group);
}

void ScheduleInputRules::ChoosePreset(QRadioButton* preset, const std::array<bool, 7>& days) {
    if (applyingPreset_) return;
    applyingPreset_ = true;
    // A preset sets the boxes, whose changes would select "Angepaßt"; the preset then
    // selects itself again, so the end state is the preset alone.
    if (preset != custom_) {
        for (std::size_t i = 0; i < days_.size(); ++i) days_[i]->setChecked(days[i]);
    }
    for (QRadioButton* other : {workDays_, weekend_, daily_, custom_}) other->setChecked(other == preset);
    applyingPreset_ = false;
    setChanged_();
}

void ScheduleInputRules::ApplyGroupEnabled(const TimeGroupControls& group, bool enabled) {
    group.label->setEnabled(enabled);
    for (QLineEdit* field : {group.hour, group.minute, group.second}) SetFieldEnabled(field, enabled);
}

void ScheduleInputRules::IntervalSwitchReaction() { ApplyGroupEnabled(interval_, interval_.toggle->isChecked()); }

void ScheduleInputRules::StartTimeSwitchReaction() { ApplyGroupEnabled(start_, start_.toggle->isChecked()); }

void ScheduleInputRules::StopTimeSwitchReaction() {
    const bool checked = stop_.toggle->isChecked();
    ApplyGroupEnabled(stop_, checked);
    // A stop time only makes sense for a repeating task.
    if (checked) {
        interval_.toggle->setChecked(true);
        IntervalSwitchReaction();
    }
}

void ScheduleInputRules::AdvancedSwitchReaction() {
    const bool checked = advanced_->isChecked();
    for (QCheckBox* day : days_) day->setEnabled(checked);
    for (QRadioButton* preset : {workDays_, weekend_, daily_, custom_}) preset->setEnabled(checked);
}

void ScheduleInputRules::WireTwoDigitMoves(const TimeGroupControls& group) {
    const auto forward = [](QLineEdit* from, QLineEdit* to) {
        connect(from, &QLineEdit::textEdited, from, [from, to] {
            if (from->isEnabled() && from->cursorPosition() >= 2) FocusAndSelect(to);
        });
    };
    const auto back = [](QLineEdit* from, QLineEdit* to) {
        connect(from, &QLineEdit::textEdited, from, [from, to] {
            if (from->text().isEmpty() && from->cursorPosition() == 0) FocusAndSelect(to);
        });
    };
    for (QLineEdit* field : {group.hour, group.minute, group.second}) {
        field->setMaxLength(2);
        connect(field, &QLineEdit::textEdited, this, [this] { setChanged_(); });
    }
    forward(group.hour, group.minute);
    forward(group.minute, group.second);
    back(group.minute, group.hour);
    back(group.second, group.minute);
}

bool ScheduleInputRules::CheckGroup(const std::array<FieldRule, 3>& rules, QString& messages) {
    bool valid = true;
    for (const FieldRule& rule : rules) {
        if (rule.field->text().isEmpty()) rule.field->setText(QStringLiteral("00"));
        const QString text = rule.field->text();
        if (IsDigitsOnly(text) && text.toInt() < rule.limit) continue;
        messages += ConfigStrings().qtext(rule.message) + QLatin1Char('\n');
        rule.field->setFocus(Qt::OtherFocusReason);
        valid = false;
    }
    return valid;
}

bool ScheduleInputRules::CheckIntervalFields(QString& messages) {
    bool valid = CheckGroup({{{interval_.hour, 24, ConfigText::IntervalHoursInvalid},
                              {interval_.minute, 60, ConfigText::IntervalMinutesInvalid},
                              {interval_.second, 60, ConfigText::IntervalSecondsInvalid}}},
                            messages);
    // A fully zero interval would never fire. Fields that are not numbers at all were
    // reported above and leave the sum undefined, so the rule only looks at numbers.
    const std::array<QLineEdit*, 3> fields{interval_.hour, interval_.minute, interval_.second};
    const bool allNumbers =
        std::all_of(fields.begin(), fields.end(), [](QLineEdit* field) { return IsDigitsOnly(field->text()); });
    int total = 0;
    for (QLineEdit* field : fields) total += allNumbers ? field->text().toInt() : 0;
    if (allNumbers && total == 0) {
        messages += ConfigStrings().qtext(ConfigText::IntervalTooShort) + QLatin1Char('\n');
        interval_.hour->setFocus(Qt::OtherFocusReason);
        valid = false;
    }
    return valid;
}

bool ScheduleInputRules::CheckStartTimeFields(QString& messages) {
    return CheckGroup({{{start_.hour, 24, ConfigText::StartHoursInvalid},
                        {start_.minute, 60, ConfigText::StartMinutesInvalid},
                        {start_.second, 60, ConfigText::StartSecondsInvalid}}},
                      messages);
}

bool ScheduleInputRules::CheckStopTimeFields(QString& messages) {
    return CheckGroup({{{stop_.hour, 24, ConfigText::StopHoursInvalid},
                        {stop_.minute, 60, ConfigText::StopMinutesInvalid},
                        {stop_.second, 60, ConfigText::StopSecondsInvalid}}},
                      messages);
}

}  // namespace plandrel
