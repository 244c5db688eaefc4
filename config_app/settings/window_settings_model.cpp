/*
 * Takes one snapshot of what the window holds and returns it as a ConfigModel by value, changing
 * nothing in the window. Simple settings are read straight from widgets and from the window's
 * state, while servers and tasks come as records from the models behind their lists. Text is
 * converted from QString to UTF-8 on the way.
 */
#include "config_app/settings/window_settings_model.h"

#include <cstdlib>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "config_app/settings/config_state.h"
#include "config_app/mail_page/mail_page.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"

namespace plandrel {

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

ConfigModel ModelFromWindow(MainWindow& window) {
    const ConfigState& state = window.state();
    const TaskPage& t = window.taskPage();
    const MailSettingsPage& m = window.mailPage();

    ConfigModel model;
    ConfigFrontSettings& front = model.front;
    front.lastWin = Utf8(state.LastWindow);
    front.tooltips = state.ToolTipsEnabled;
    front.autoUpdate = state.AutoUpdateEnabled;
    // A combo box without a selection reports -1, which abs turns into 1, so the stored index is
    // never negative.
    front.taskType = std::abs(t.cmbTaskType->currentIndex());
    front.interval = t.optIntervall->isChecked();
    front.startTime = t.optStartTime->isChecked();
    front.stopTime = t.optStopTime->isChecked();
    front.advancedOptions = t.optAdvancedSettings->isChecked();
    front.workDays = t.optWorkDays->isChecked();
    front.weekEnd = t.optWeekend->isChecked();
    front.daily = t.optDaily->isChecked();
    front.custom = t.optCustom->isChecked();
    const auto days = t.dayBoxes();
    // The position in dayBoxes() is also the index in the model. ScheduleInputRules uses the same
    // order: 0 to 4 are the work days, 5 and 6 the weekend.
    for (std::size_t i = 0; i < days.size(); ++i) front.days[i] = days[i]->isChecked();
    front.mailSubject = Utf8(m.txtMailSubject->text());
    front.mailText = Utf8(m.txtMailText->toPlainText());

    model.sender = Utf8(m.txtSender->text());
    model.servers = m.servers->records();
    for (int i = 0; i < m.lstListOfRecievers->count(); ++i) {
        model.receivers.push_back(Utf8(m.lstListOfRecievers->item(i)->text()));
    }
    model.tasks = t.tasks->records();
    return model;
}

}  // namespace plandrel
