/*
 * Connects the controls' change signals to the fields of the settings model, so edits flow from
 * page to model without a separate collecting step. The receiver list runs the other way, redrawn
 * from the model on its signal. Nothing is copied at the time of binding: a value set earlier
 * reaches the other side only with the next change.
 */
#include "config_app/settings/settings_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "config_app/mail_page/mail_page.h"
#include "config_app/main_window/main_window.h"
#include "config_app/settings/settings_model.h"
#include "config_app/task_page/task_page.h"

namespace plandrel {

namespace {

// The slot keeps a reference to the field, so the field must live as long as the connection.
// Passing the model as context ensures this, since the connection ends with the object that holds
// the fields.
void BindSwitch(QAbstractButton* box, bool& field, QObject* context) {
    QObject::connect(box, &QAbstractButton::toggled, context, [&field](bool on) { field = on; });
}

void BindText(QLineEdit* edit, std::string& field, QObject* context) {
    QObject::connect(edit, &QLineEdit::textChanged, context,
                     [&field](const QString& text) { field = text.toStdString(); });
}

void BindTaskPage(TaskPage& page, ConfigFrontSettings& front, QObject* context) {
    // An index of -1, for no choice, is stored like any other.
    QObject::connect(page.cmbTaskType, &QComboBox::currentIndexChanged, context,
                     [&front](int index) { front.taskType = index; });
    // Pairs each button with a pointer to its member, so a new switch needs just one more row
    // here.
    const std::pair<QAbstractButton*, bool ConfigFrontSettings::*> switches[] = {
        {page.optIntervall, &ConfigFrontSettings::interval},
        {page.optStartTime, &ConfigFrontSettings::startTime},
        {page.optStopTime, &ConfigFrontSettings::stopTime},
        {page.optAdvancedSettings, &ConfigFrontSettings::advancedOptions},
        {page.optWorkDays, &ConfigFrontSettings::workDays},
        {page.optWeekend, &ConfigFrontSettings::weekEnd},
        {page.optDaily, &ConfigFrontSettings::daily},
        {page.optCustom, &ConfigFrontSettings::custom},
    };
    for (const auto& [box, member] : switches) BindSwitch(box, front.*member, context);
    const auto days = page.dayBoxes();
    // Box and array element share the index, so the order of dayBoxes() decides which day each
    // element stands for.
    for (std::size_t day = 0; day < days.size(); ++day) BindSwitch(days[day], front.days[day], context);
}

void ShowReceivers(QListWidget* list, const std::vector<std::string>& receivers) {
    // Taken before the clear, which drops the current row.
    const int current = list->currentRow();
    list->clear();
    for (const std::string& receiver : receivers) list->addItem(QString::fromStdString(receiver));
    // With row 2 current and two receivers left, 2 < 2 fails and the row is not restored; a former
    // -1 passes and keeps the list without a choice.
    if (current < list->count()) list->setCurrentRow(current);
}

void BindMailPage(MailSettingsPage& page, SettingsModel& settings) {
    BindText(page.txtSender, settings.sender, &settings);
    BindText(page.txtMailSubject, settings.front().mailSubject, &settings);
    QPlainTextEdit* mailText = page.txtMailText;
    // This signal carries no text, unlike the line edit's, so the slot reads the whole text from
    // the widget.
    QObject::connect(mailText, &QPlainTextEdit::textChanged, &settings,
                     [mailText, &settings] { settings.front().mailText = mailText->toPlainText().toStdString(); });
    QListWidget* receivers = page.lstListOfRecievers;
    // The list is the context here, so the redraw stops when the widget is destroyed.
    QObject::connect(&settings, &SettingsModel::receiversChanged, receivers,
                     [receivers, &settings] { ShowReceivers(receivers, settings.receivers()); });
}

}  // namespace

void BindSettings(MainWindow& window) {
    SettingsModel& settings = window.settings();
    BindTaskPage(window.taskPage(), settings.front(), &settings);
    BindMailPage(window.mailPage(), settings);
}

}  // namespace plandrel
