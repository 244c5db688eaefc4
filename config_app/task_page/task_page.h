#pragma once
#include <array>

#include <QFrame>

#include "common/config_model.h"
#include "config_app/widgets/record_list_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QRadioButton;

namespace plandrel {

class ImageButton;

// The task page: the editing fields of one task, its schedule, and the task list.
// Layout only; the editor's commands attach to these controls from their own module.
class TaskPage : public QFrame {
    Q_OBJECT
public:
    // `tasks` is the settings model's task list, which lstWatchTasks shows.
    explicit TaskPage(RecordListModel<ConfigTask>& tasks, QWidget* parent = nullptr);

    QLabel* lblTaskSettings;
    QLabel* lblTaskName;
    QLineEdit* txtTaskName;
    QLabel* lblTaskType;
    QComboBox* cmbTaskType;
    QLabel* lblPath;
    QLineEdit* txtPath;
    ImageButton* imgBtnBrowse;
    QLabel* lblStartParams;
    QLineEdit* txtStartParams;
    QCheckBox* optIsVisible;
    QCheckBox* optNoOverlap;  // no second start while the last run still runs
    QCheckBox* optCatchUp;    // a start time missed while the service was down is made up

    QCheckBox* optIntervall;
    QLabel* lblStartTime2;
    QLineEdit* txtIntHour;
    QLineEdit* txtIntMinute;
    QLineEdit* txtIntSecond;
    QCheckBox* optStartTime;
    QLabel* lblStartTime;
    QLineEdit* txtStartHour;
    QLineEdit* txtStartMinute;
    QLineEdit* txtStartSecond;
    QCheckBox* optStopTime;
    QLabel* lblStopTime;
    QLineEdit* txtStopHour;
    QLineEdit* txtStopMinute;
    QLineEdit* txtStopSecond;

    QCheckBox* optAdvancedSettings;
    QFrame* frmSelDays;
    QRadioButton* optWorkDays;
    QRadioButton* optWeekend;
    QRadioButton* optDaily;
    QRadioButton* optCustom;
    QCheckBox* optMonday;
    QCheckBox* optTuesday;
    QCheckBox* optWednesday;
    QCheckBox* optThursday;
    QCheckBox* optFriday;
    QCheckBox* optSaturday;
    QCheckBox* optSunday;

    // The control names do not match the captions: btnRemoveTask adds, btnAddTask edits,
    // imgbtnEdit removes.
    ImageButton* btnRemoveTask;
    QLabel* lblAdd;
    ImageButton* btnAddTask;
    QLabel* lblRemove;
    ImageButton* imgbtnEdit;
    QLabel* lblEdit;

    QLabel* lblTaskList;
    QLabel* lblTaskWatchList;
    QListView* lstWatchTasks;
    // The settings model's tasks, in the order config.xml lists them.
    RecordListModel<ConfigTask>* tasks;

    // Monday first.
    std::array<QCheckBox*, 7> dayBoxes() const;
};

}  // namespace plandrel
