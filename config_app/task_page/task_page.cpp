#include "config_app/task_page/task_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QVBoxLayout>

#include "config_app/widgets/image_button.h"
#include "config_app/widgets/ui_builders.h"

namespace plandrel {

namespace {

// "hh : mm : ss" as three two-digit fields.
QHBoxLayout* TimeRow(QWidget* parent, QLineEdit* hour, QLineEdit* minute, QLineEdit* second) {
    // The row starts without a parent and gets one when the caller adds it to a grid. The three
    // fields must already exist, as only the colons between them are created here.
    auto* row = new QHBoxLayout;
    row->setSpacing(3);
    row->addWidget(hour);
    row->addWidget(new QLabel(QStringLiteral(":"), parent));
    row->addWidget(minute);
    row->addWidget(new QLabel(QStringLiteral(":"), parent));
    row->addWidget(second);
    // The stretch takes the spare width, so the fields stay together at the left instead of
    // spreading apart.
    row->addStretch();
    return row;
}

// Puts a button and its caption side by side. The button carries no text of its own here, so the
// label becomes its buddy and a mnemonic in the caption leads to the button.
QHBoxLayout* CommandPair(ImageButton* button, QLabel* label) {
    auto* pair = new QHBoxLayout;
    pair->setSpacing(4);
    pair->addWidget(button);
    pair->addWidget(label);
    label->setBuddy(button);
    return pair;
}

}  // namespace

TaskPage::TaskPage(RecordListModel<ConfigTask>& taskList, QWidget* parent) : QFrame(parent), tasks(&taskList) {
    setObjectName(QStringLiteral("frmTaskList"));
    setFrameShape(QFrame::StyledPanel);

    // Created in reading order, which is also the keyboard order.
    lblTaskSettings = FrameTitle(this, "lblTaskSettings");
    lblTaskName = Named<QLabel>(this, "lblTaskName");
    txtTaskName = Named<QLineEdit>(this, "txtTaskName");
    lblTaskType = Named<QLabel>(this, "lblTaskType");
    cmbTaskType = Named<QComboBox>(this, "cmbTaskType");
    lblPath = Named<QLabel>(this, "lblPath");
    txtPath = Named<QLineEdit>(this, "txtPath");
    imgBtnBrowse = new ImageButton(QStringLiteral("imgBtnBrowse"), QStringLiteral("browse"), this);
    lblStartParams = Named<QLabel>(this, "lblStartParams");
    txtStartParams = Named<QLineEdit>(this, "txtStartParams");
    optIsVisible = Named<QCheckBox>(this, "optIsVisible");
    optNoOverlap = Named<QCheckBox>(this, "optNoOverlap");
    optCatchUp = Named<QCheckBox>(this, "optCatchUp");

    optIntervall = Named<QCheckBox>(this, "optIntervall");
    lblStartTime2 = Named<QLabel>(this, "lblStartTime2");
    txtIntHour = TimeField(this, "txtIntHour");
    txtIntMinute = TimeField(this, "txtIntMinute");
    txtIntSecond = TimeField(this, "txtIntSecond");
    optStartTime = Named<QCheckBox>(this, "optStartTime");
    lblStartTime = Named<QLabel>(this, "lblStartTime");
    txtStartHour = TimeField(this, "txtStartHour");
    txtStartMinute = TimeField(this, "txtStartMinute");
    txtStartSecond = TimeField(this, "txtStartSecond");
    optStopTime = Named<QCheckBox>(this, "optStopTime");
    lblStopTime = Named<QLabel>(this, "lblStopTime");
    txtStopHour = TimeField(this, "txtStopHour");
    txtStopMinute = TimeField(this, "txtStopMinute");
    txtStopSecond = TimeField(this, "txtStopSecond");

    optAdvancedSettings = Named<QCheckBox>(this, "optAdvancedSettings");
    frmSelDays = Named<QFrame>(this, "frmSelDays");
    frmSelDays->setFrameShape(QFrame::StyledPanel);
    // The four presets share frmSelDays as parent, so at most one of them is selected.
    optWorkDays = Named<QRadioButton>(frmSelDays, "optWorkDays");
    optWeekend = Named<QRadioButton>(frmSelDays, "optWeekend");
    optDaily = Named<QRadioButton>(frmSelDays, "optDaily");
    optCustom = Named<QRadioButton>(frmSelDays, "optCustom");
    optMonday = Named<QCheckBox>(frmSelDays, "optMonday");
    optTuesday = Named<QCheckBox>(frmSelDays, "optTuesday");
    optWednesday = Named<QCheckBox>(frmSelDays, "optWednesday");
    optThursday = Named<QCheckBox>(frmSelDays, "optThursday");
    optFriday = Named<QCheckBox>(frmSelDays, "optFriday");
    optSaturday = Named<QCheckBox>(frmSelDays, "optSaturday");
    optSunday = Named<QCheckBox>(frmSelDays, "optSunday");

    btnRemoveTask = new ImageButton(QStringLiteral("btnRemoveTask"), QStringLiteral("arrow_right"), this);
    lblAdd = Named<QLabel>(this, "lblAdd");
    btnAddTask = new ImageButton(QStringLiteral("btnAddTask"), QStringLiteral("arrow_left"), this);
    lblRemove = Named<QLabel>(this, "lblRemove");
    imgbtnEdit = new ImageButton(QStringLiteral("imgbtnEdit"), QStringLiteral("cross"), this);
    lblEdit = Named<QLabel>(this, "lblEdit");

    lblTaskList = FrameTitle(this, "lblTaskList");
    lblTaskWatchList = Named<QLabel>(this, "lblTaskWatchList");
    lstWatchTasks = Named<QListView>(this, "lstWatchTasks");
    lstWatchTasks->setModel(tasks);
    lstWatchTasks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every line is one line of text: the view need not measure each of thousands of tasks.
    lstWatchTasks->setUniformItemSizes(true);

    // Task fields.
    auto* fields = new QGridLayout;
    fields->setColumnStretch(1, 1);
    fields->addWidget(lblTaskName, 0, 0);
    fields->addWidget(txtTaskName, 0, 1, 1, 2);
    fields->addWidget(lblTaskType, 1, 0);
    fields->addWidget(cmbTaskType, 1, 1, 1, 2);
    fields->addWidget(lblPath, 2, 0);
    fields->addWidget(txtPath, 2, 1);
    fields->addWidget(imgBtnBrowse, 2, 2);
    fields->addWidget(lblStartParams, 3, 0);
    fields->addWidget(txtStartParams, 3, 1, 1, 2);
    fields->addWidget(optIsVisible, 4, 1, 1, 2);
    fields->addWidget(optNoOverlap, 5, 1, 1, 2);
    fields->addWidget(optCatchUp, 6, 1, 1, 2);
    lblTaskName->setBuddy(txtTaskName);
    lblTaskType->setBuddy(cmbTaskType);
    lblPath->setBuddy(txtPath);
    lblStartParams->setBuddy(txtStartParams);

    // Schedule: switch, label, hh:mm:ss per group.
    auto* schedule = new QGridLayout;
    schedule->setColumnStretch(0, 1);
    schedule->addWidget(optIntervall, 0, 0);
    schedule->addWidget(lblStartTime2, 0, 1);
    schedule->addLayout(TimeRow(this, txtIntHour, txtIntMinute, txtIntSecond), 0, 2);
    schedule->addWidget(optStartTime, 1, 0);
    schedule->addWidget(lblStartTime, 1, 1);
    schedule->addLayout(TimeRow(this, txtStartHour, txtStartMinute, txtStartSecond), 1, 2);
    schedule->addWidget(optStopTime, 2, 0);
    schedule->addWidget(lblStopTime, 2, 1);
    schedule->addLayout(TimeRow(this, txtStopHour, txtStopMinute, txtStopSecond), 2, 2);
    lblStartTime2->setBuddy(txtIntHour);
    lblStartTime->setBuddy(txtStartHour);
    lblStopTime->setBuddy(txtStopHour);

    // Start days: presets above, the seven day boxes below.
    auto* days = new QGridLayout(frmSelDays);
    days->addWidget(optWorkDays, 0, 0);
    days->addWidget(optWeekend, 0, 1);
    days->addWidget(optDaily, 0, 2);
    days->addWidget(optCustom, 0, 3);
    const auto boxes = dayBoxes();
    for (int i = 0; i < 7; ++i) days->addWidget(boxes[i], 1 + i / 4, i % 4);

    auto* daysRow = new QVBoxLayout;
    daysRow->addWidget(optAdvancedSettings);
    daysRow->addWidget(frmSelDays);

    auto* commands = new QHBoxLayout;
    commands->addLayout(CommandPair(btnRemoveTask, lblAdd));
    commands->addSpacing(16);
    commands->addLayout(CommandPair(btnAddTask, lblRemove));
    commands->addSpacing(16);
    commands->addLayout(CommandPair(imgbtnEdit, lblEdit));
    commands->addStretch();

    auto* editor = new QVBoxLayout;
    editor->setContentsMargins(8, 6, 8, 6);
    editor->addLayout(fields);
    editor->addSpacing(6);
    editor->addLayout(schedule);
    editor->addSpacing(6);
    editor->addLayout(daysRow);
    editor->addSpacing(6);
    editor->addLayout(commands);

    auto* list = new QVBoxLayout;
    list->setContentsMargins(8, 6, 8, 8);
    list->addWidget(lblTaskWatchList);
    list->addWidget(lstWatchTasks, 1);
    lblTaskWatchList->setBuddy(lstWatchTasks);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(lblTaskSettings);
    page->addLayout(editor);
    page->addWidget(lblTaskList);
    page->addLayout(list, 1);
}

// The index is the weekday counted from 0 for Monday to 6 for Sunday. The constructor's grid
// positions depend on this order.
std::array<QCheckBox*, 7> TaskPage::dayBoxes() const {
    return {optMonday, optTuesday, optWednesday, optThursday, optFriday, optSaturday, optSunday};
}

}  // namespace plandrel
