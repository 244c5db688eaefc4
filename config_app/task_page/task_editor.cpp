/*
 * Moves tasks between the page's fields and the task list. AddCommand checks the fields, builds a
 * record from them and appends it. EditCommand goes the other way: it fills the fields from the
 * selected record and then takes that record out of the list, so an edited task returns only
 * through another add. A record that could not be read goes through ShowUnreadTask, which shows
 * the salvaged values and marks the rest. A change of kind runs KindReaction, also when code sets
 * the index, so loading a task can adjust the fields too.
 */
#include "config_app/task_page/task_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>

#include "common/string_table.h"
#include "common/config_model.h"
#include "common/config_names.h"
#include "common/config_reader.h"
#include "common/xml_document.h"
#include "config_app/widgets/field_look.h"
#include "config_app/mail_page/mail_page.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"
#include "config_app/hover_tips/hover_tips.h"
#include "config_app/widgets/executable_file_filter.h"
#include "config_app/widgets/image_button.h"
#include "config_app/widgets/list_selection.h"
#include "config_app/task_page/network_computer_dialog.h"
#include "config_app/task_page/removed_task_recovery.h"
#include "config_app/task_page/schedule_input_rules.h"
#include "config_app/service_panel/service_panel_operations.h"
#include "config_app/task_page/task_list_delegate.h"
#include "config_app/task_page/unread_field_marks.h"
#include "config_app/widgets/user_dialogs.h"
#include "config_app/widgets/config_caption.h"
#include "resources/config_text.h"

namespace plandrel {
namespace {

// The values are row positions in cmbTaskType and are stored as the task's type, so they must
// follow the order of that list.
enum Kind { KindStandard = 0, KindRemoteReboot = 4, KindRemoteShutdown = 5, KindSendLog = 6 };

bool IsRemoteKind(int kind) { return kind == KindRemoteReboot || kind == KindRemoteShutdown; }

// What choosing a kind does to the path and parameter fields.
struct KindLook {
    bool browse;
    bool path;
    bool params;
    ConfigText pathCaption;
};

// The default branch also takes -1, the index of a list with nothing chosen, and so switches off
// browsing, path and parameters.
KindLook LookOf(int kind) {
    switch (kind) {
        case KindStandard: return {true, true, true, ConfigText::PathLabel};
        case KindRemoteReboot:
        case KindRemoteShutdown: return {true, true, false, ConfigText::ChooseComputerLabel};
        case KindSendLog: return {false, true, false, ConfigText::SendToLabel};
        default: return {false, false, false, ConfigText::PathLabel};  // logoff, reboot, power off
    }
}

QString TwoDigits(int value) { return value <= 9 ? QStringLiteral("0%1").arg(value) : QString::number(value); }

// An empty or non-numeric field counts as 0, because toInt returns 0 when it fails.
std::int16_t FieldNumber(const QLineEdit* field) { return static_cast<std::int16_t>(field->text().toInt()); }

}  // namespace

bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

TaskEditor::TaskEditor(MainWindow& window, std::unique_ptr<NetworkComputerSource> computers)
    : QObject(&window), window_(window), page_(window.taskPage()), computers_(std::move(computers)) {
    schedule_ = new ScheduleInputRules(page_, [this] { window_.setChangedStatus(); });
    recovery_ = new RemovedTaskRecovery(window_);
    marks_ = new UnreadFieldMarks(this);

    // Qt sends this signal for setCurrentIndex calls as well as for the user's choice, but not
    // when the index stays the same.
    connect(page_.cmbTaskType, &QComboBox::currentIndexChanged, this, [this] { KindReaction(); });
    // Go by these connections, not by the control names: btnRemoveTask adds, btnAddTask and a
    // double click edit, and imgbtnEdit removes.
    connect(page_.btnRemoveTask, &QAbstractButton::clicked, this, [this] { AddCommand(); });
    connect(page_.btnAddTask, &QAbstractButton::clicked, this, [this] { EditCommand(); });
    connect(page_.lstWatchTasks, &QAbstractItemView::doubleClicked, this, [this] { EditCommand(); });
    connect(page_.imgbtnEdit, &QAbstractButton::clicked, this, [this] { RemoveCommand(); });
    connect(page_.imgBtnBrowse, &QAbstractButton::clicked, this, [this] { BrowseCommand(); });

    TaskListDelegate::install(page_.lstWatchTasks, *page_.tasks, [] { return SystemClock().Now(); });

    PageCommands& commands = window_.commands();
    commands.addTask = [this] { AddCommand(); };
    commands.settingsSaved = [this] { recovery_->forget(); };
    commands.scheduleReactions = [this] {
        schedule_->AdvancedSwitchReaction();
        schedule_->IntervalSwitchReaction();
        schedule_->StartTimeSwitchReaction();
        schedule_->StopTimeSwitchReaction();
    };
}

TaskEditor::~TaskEditor() = default;

// Returns whether the question was asked, not how it was answered. False means the service does
// not run on the local system account and the caller can go on.
bool TaskEditor::AskToChangeServiceAccount(bool withIcon) {
    if (!window_.servicePanel().isServiceOnLocalSystem()) return false;
    const MsgAnswer answer =
        window_.dialogs().message(&window_, S(ConfigText::DomainAdminQuestion),
                                  withIcon ? MsgIcon::Information : MsgIcon::None, MsgButtons::YesNo);
    if (answer == MsgAnswer::Yes) {
        PageCommands::run(window_.commands().showServiceAccount);
    } else {
        // A remote kind is not kept after a refusal. The new index runs KindReaction once more,
        // nested in this call; the standard kind asks nothing, so the recursion ends there.
        page_.cmbTaskType->setCurrentIndex(KindStandard);
    }
    return true;
}

void TaskEditor::KindReaction() {
    const int kind = page_.cmbTaskType->currentIndex();
    const KindLook look = LookOf(kind);
    page_.imgBtnBrowse->setEnabled(look.browse);
    SetFieldEnabled(page_.txtPath, look.path);
    SetFieldEnabled(page_.txtStartParams, look.params);
    page_.lblPath->setText(S(look.pathCaption));
    if (IsRemoteKind(kind)) AskToChangeServiceAccount(true);
    window_.setChangedStatus();
}

// Works in two stages. The checks up to the mail server stop at the first problem with one
// message; ValidateTaskInput then gathers what is left into a single message. Only when both
// stages pass is the record appended, selected and the editor emptied.
void TaskEditor::AddCommand() {
    UserDialogs& dialogs = window_.dialogs();
    const auto refuse = [&](const QString& text) { dialogs.message(&window_, text, MsgIcon::Information, MsgButtons::Ok); };
    const int kind = page_.cmbTaskType->currentIndex();
    const QString path = page_.txtPath->text();

    // No kind is chosen for the user: the list starts empty on a fresh installation.
    if (kind < 0) return refuse(S(ConfigText::TaskKindMissing));
    if (page_.optStopTime->isChecked() && !page_.optIntervall->isChecked())
        return refuse(S(ConfigText::StopTimeNeedsInterval));
    // Only the standard kind needs an existing file. For the remote kinds the same field holds a
    // computer, and for the log kind a recipient, so those are tested for emptiness alone.
    if (kind == KindStandard && !FileExists(path)) return refuse(S(ConfigText::TaskFileNotFound));
    if (IsRemoteKind(kind) && path.isEmpty()) return refuse(S(ConfigText::ComputerMissing));
    if (kind == KindSendLog) {
        if (path.isEmpty()) return refuse(S(ConfigText::SendToMissing));
        if (window_.mailPage().servers->rowCount() == 0)
            return refuse(S(ConfigText::NoMailServerYet) + QLatin1Char('\n') + S(ConfigText::AddMailServerHint));
    }

    // A taken name does not return at once: ValidateTaskInput still runs below, so the user learns
    // of the other mistakes in the same attempt. The flag then blocks the append.
    const bool duplicate = page_.tasks->rowNamed(page_.txtTaskName->text()).has_value();
    if (duplicate) refuse(S(ConfigText::TaskNameTaken));

    // Once the question has been asked, nothing is added, whatever the answer. The typed fields
    // stay, so the user can add again after changing the account or the kind.
    if (IsRemoteKind(kind) && AskToChangeServiceAccount(false)) return;

    if (ValidateTaskInput() && !duplicate) {
        AppendTaskRecord();
        SelectRow(page_.lstWatchTasks, page_.tasks->rowCount() - 1);
        ClearFields();
    }
    window_.setChangedStatus();
}

// Times are read only for the groups that are switched on; the others keep the values a new
// ConfigTask starts with. The order of dayBoxes() must match entry.days, here and in ShowTask.
ConfigTask TaskEditor::TaskFromFields() const {
    ConfigTask entry;
    entry.exe = page_.txtPath->text().toStdString();
    entry.visible = page_.optIsVisible->isChecked();
    entry.noOverlap = page_.optNoOverlap->isChecked();
    entry.catchUp = page_.optCatchUp->isChecked();
    entry.name = page_.txtTaskName->text().toStdString();
    entry.param = page_.txtStartParams->text().toStdString();
    const auto days = page_.dayBoxes();
    for (std::size_t i = 0; i < days.size(); ++i) entry.days[i] = days[i]->isChecked();
    entry.type = page_.cmbTaskType->currentIndex();
    // Has to be set before the hasInterval, hasStart and hasStop tests below, which decide the
    // times to read. The sum works as a bit mask, since each flag is added at most once.
    entry.flag = (page_.optAdvancedSettings->isChecked() ? FlagDays : 0) + (page_.optIntervall->isChecked() ? FlagInterval : 0) +
                 (page_.optStartTime->isChecked() ? FlagStart : 0) + (page_.optStopTime->isChecked() ? FlagStop : 0);
    const auto read = [](TimeGroup& time, std::array<const QLineEdit*, 3> fields) {
        time.hour = FieldNumber(fields[0]);
        time.min = FieldNumber(fields[1]);
        time.sec = FieldNumber(fields[2]);
    };
    if (entry.hasInterval()) read(entry.interval, {page_.txtIntHour, page_.txtIntMinute, page_.txtIntSecond});
    if (entry.hasStart()) read(entry.start, {page_.txtStartHour, page_.txtStartMinute, page_.txtStartSecond});
    if (entry.hasStop()) read(entry.stop, {page_.txtStopHour, page_.txtStopMinute, page_.txtStopSecond});
    return entry;
}

// Collects every problem before showing one message, so a failed check never ends the method
// early. The schedule checks get the same text to add to.
bool TaskEditor::ValidateTaskInput() {
    bool valid = true;
    QString messages;
    const auto add = [&](ConfigText id) {
        messages += S(id) + QLatin1Char('\n');
        valid = false;
    };
    if (page_.txtTaskName->text().isEmpty()) add(ConfigText::TaskNameMissing);
    if (page_.cmbTaskType->currentIndex() == KindStandard && page_.txtPath->text().isEmpty())
        add(ConfigText::TaskPathInvalid);
    if (page_.optIntervall->isChecked() && !schedule_->CheckIntervalFields(messages)) valid = false;
    if (page_.optStartTime->isChecked() && !schedule_->CheckStartTimeFields(messages)) valid = false;
    if (page_.optStopTime->isChecked()) {
        // Runs even without a start time, so that its messages can join the others. Its result is
        // then not needed, as the missing start time already makes the input invalid.
        const bool stopValid = schedule_->CheckStopTimeFields(messages);
        if (page_.optStartTime->isChecked()) {
            if (!stopValid) valid = false;
        } else {
            add(ConfigText::StopTimeNeedsStartTime);
        }
    }
    // A stop time alone does not end up here; it has been refused above for its missing start
    // time.
    if (!page_.optIntervall->isChecked() && !page_.optStartTime->isChecked() && !page_.optStopTime->isChecked()) {
        add(ConfigText::IntervalOrStartTimeMissing);
    }
    if (page_.optAdvancedSettings->isChecked()) {
        const auto days = page_.dayBoxes();
        if (std::none_of(days.begin(), days.end(), [](QCheckBox* day) { return day->isChecked(); }))
            add(ConfigText::NoStartDay);
    }
    if (page_.optStartTime->isChecked() && page_.optStopTime->isChecked()) {
        // Compares the joined texts: 08, 00, 00 in both groups gives "080000" twice and is
        // refused.
        const QString start = page_.txtStartHour->text() + page_.txtStartMinute->text() + page_.txtStartSecond->text();
        const QString stop = page_.txtStopHour->text() + page_.txtStopMinute->text() + page_.txtStopSecond->text();
        if (start == stop) {
            messages += S(ConfigText::StartEqualsStop);
            valid = false;
        }
    }
    if (!valid) window_.dialogs().message(&window_, messages, MsgIcon::Information, MsgButtons::Ok);
    return valid;
}

void TaskEditor::AppendTaskRecord() { page_.tasks->append(TaskFromFields()); }

// Leaves the chosen kind as it is, so several tasks of one kind can be added in a row.
void TaskEditor::ClearFields() {
    marks_->clearAll();
    for (QLineEdit* field : {page_.txtIntHour, page_.txtIntMinute, page_.txtIntSecond, page_.txtStartHour,
                             page_.txtStartMinute, page_.txtStartSecond, page_.txtStopHour, page_.txtStopMinute,
                             page_.txtStopSecond, page_.txtTaskName, page_.txtPath, page_.txtStartParams}) {
        field->clear();
    }
    for (QCheckBox* box : {page_.optAdvancedSettings, page_.optStartTime, page_.optStopTime, page_.optIntervall,
                           page_.optIsVisible, page_.optNoOverlap, page_.optCatchUp}) {
        box->setChecked(false);
    }
    for (QCheckBox* day : page_.dayBoxes()) day->setChecked(false);
}

void TaskEditor::EditCommand() {
    const std::optional<int> row = SelectedRow(page_.lstWatchTasks);
    if (!row) return;
    // The listed task would overwrite what the user typed and has not added yet.
    if (window_.hasPendingTask() &&
        window_.dialogs().message(&window_, S(ConfigText::DiscardEditorInputQuestion), MsgIcon::Information, MsgButtons::YesNoDefaultNo) != MsgAnswer::Yes)
        return;
    // A copy, so the values remain usable after the row has been taken from the list.
    const ConfigTask entry = page_.tasks->at(*row);
    marks_->clearAll();
    if (entry.unread) {
        if (!ShowUnreadTask(*entry.unread)) return;  // kept as it was
    } else {
        ShowTask(entry);
    }
    // Taken only after the fields are filled, so a record that cannot be shown stays listed. Its
    // absence also frees the name: adding the edited task under the same name is no duplicate.
    page_.tasks->take(*row);
    SelectAfterRemoval(page_.lstWatchTasks, *row);
    window_.setChangedStatus();
}

void TaskEditor::ShowTask(const ConfigTask& entry) {
    page_.txtTaskName->setText(QString::fromStdString(entry.name));
    page_.cmbTaskType->setCurrentIndex(entry.type);
    page_.txtPath->setText(QString::fromStdString(entry.exe));
    page_.txtStartParams->setText(QString::fromStdString(entry.param));
    page_.optIsVisible->setChecked(entry.visible);
    page_.optNoOverlap->setChecked(entry.noOverlap);
    page_.optCatchUp->setChecked(entry.catchUp);

    // ShowTimes only ticks switches and never unticks them, so those of the task shown before must
    // be cleared first.
    for (QCheckBox* box : {page_.optIntervall, page_.optStartTime, page_.optStopTime}) box->setChecked(false);
    ShowTimes(entry, entry.flag);

    page_.optAdvancedSettings->setChecked(entry.hasDays());
    const auto days = page_.dayBoxes();
    for (std::size_t i = 0; i < days.size(); ++i) days[i]->setChecked(entry.days[i]);
}

// With a flag, its bits alone decide: a set bit ticks the switch and fills the fields, so 1, 5, 0
// appears as "01", "05", "00". Without one, a group counts as set when none of its three values is
// negative, and 1, -1, 0 is skipped.
void TaskEditor::ShowTimes(const ConfigTask& entry, std::optional<std::int32_t> flag) {
    const auto show = [&](QCheckBox* box, ScheduleFlag bit, std::array<QLineEdit*, 3> fields, const TimeGroup& time) {
        if (flag) {
            if ((*flag & bit) == 0) return;
            box->setChecked(true);
        } else if (time.hour < 0 || time.min < 0 || time.sec < 0) {
            return;  // without the flag only what is set says something
        }
        const std::array<int, 3> values{time.hour, time.min, time.sec};
        for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->setText(TwoDigits(values[i]));
    };
    show(page_.optIntervall, FlagInterval, {page_.txtIntHour, page_.txtIntMinute, page_.txtIntSecond}, entry.interval);
    show(page_.optStartTime, FlagStart, {page_.txtStartHour, page_.txtStartMinute, page_.txtStartSecond}, entry.start);
    show(page_.optStopTime, FlagStop, {page_.txtStopHour, page_.txtStopMinute, page_.txtStopSecond}, entry.stop);
}

// Only the part before the first slash counts, so a problem in "a/b" is looked up as "a"; without
// a slash the whole name is used. An unknown element gives an empty list, and nothing is marked
// for it.
std::vector<QWidget*> TaskEditor::FieldsOfElement(std::string_view element) const {
    namespace names = config_names;
    const TaskPage& t = page_;
    const std::string_view group = element.substr(0, element.find('/'));
    if (group == names::kName) return {t.txtTaskName};
    if (group == names::kExe) return {t.txtPath};
    if (group == names::kParam) return {t.txtStartParams};
    if (group == names::kVisible) return {t.optIsVisible};
    if (group == names::kType) return {t.cmbTaskType};
    if (group == names::kFlag) return {t.optIntervall, t.optStartTime, t.optStopTime, t.optAdvancedSettings};
    if (group == names::kInterval) return {t.txtIntHour, t.txtIntMinute, t.txtIntSecond};
    if (group == names::kStart) return {t.txtStartHour, t.txtStartMinute, t.txtStartSecond};
    if (group == names::kStop) return {t.txtStopHour, t.txtStopMinute, t.txtStopSecond};
    if (group == names::kDay) return {t.frmSelDays};
    if (group == names::kNoOverlap) return {t.optNoOverlap};
    if (group == names::kCatchUp) return {t.optCatchUp};
    return {};
}

// Fills all fields from the salvaged task first and then empties those named in its problems. The
// other order would put the salvaged record's stand-by values back into the emptied fields.
bool TaskEditor::ShowUnreadTask(const UnreadRecord& unread) {
    xml::Document doc;
    if (!doc.loadXML(unread.xml) || doc.documentElement().isNothing()) return false;
    const TaskSalvage salvage = SalvageTaskElement(doc.documentElement());
    ShowTask(salvage.task);
    const bool flagUnread = std::any_of(salvage.problems.begin(), salvage.problems.end(),
                                        [](const ReadProblem& problem) { return problem.element == config_names::kFlag; });
    // The time groups that are set are shown even so; the user only ticks their switches.
    if (flagUnread) ShowTimes(salvage.task, std::nullopt);
    for (const ReadProblem& problem : salvage.problems) {
        const QString reason = QString::fromStdString(
            FillPlaceholders(ConfigStrings().text(ConfigText::UnreadFieldTip), {DescribeProblem(problem)}));
        for (QWidget* field : FieldsOfElement(problem.element)) {
            if (auto* line = qobject_cast<QLineEdit*>(field)) line->clear();
            // With no kind selected, AddCommand refuses the task until the user has chosen one.
            if (auto* box = qobject_cast<QComboBox*>(field)) box->setCurrentIndex(-1);
            if (auto* button = qobject_cast<QAbstractButton*>(field)) button->setChecked(false);
            // The days are marked as one frame, which none of the casts above matches, so their
            // boxes are unticked here.
            if (field == page_.frmSelDays) {
                for (QCheckBox* day : page_.dayBoxes()) day->setChecked(false);
            }
            marks_->mark(field, reason);
        }
    }
    return true;
}

void TaskEditor::RemoveCommand() {
    const std::optional<int> row = SelectedRow(page_.lstWatchTasks);
    if (!row) return;
    if (window_.dialogs().message(&window_, S(ConfigText::DeleteTaskQuestion), MsgIcon::None, MsgButtons::YesNo) != MsgAnswer::Yes) return;
    // The record goes to recovery_ together with its old row. The settingsSaved command set in the
    // constructor makes recovery_ forget it.
    recovery_->remember(*row, page_.tasks->take(*row));
    SelectAfterRemoval(page_.lstWatchTasks, *row);
    window_.setChangedStatus();
}

void TaskEditor::BrowseCommand() {
    window_.hoverTips().HideBalloonTip();
    const int kind = page_.cmbTaskType->currentIndex();
    if (IsRemoteKind(kind)) {
        page_.txtPath->setText(BrowseForNetworkComputer(&window_, *computers_));
        return;
    }
    if (kind == KindSendLog) return;
    // "*.*" would hide the many Linux programs without a dot in their name.
    const QStringList filters{ExecutableFilesFilter(), QStringLiteral("Batch Files (*.bat)"), QStringLiteral("All Files (*)")};
    // When no file is chosen, the path already typed stays.
    if (const auto chosen = window_.dialogs().openFile(&window_, S(ConfigText::ChooseExecutable), filters)) page_.txtPath->setText(*chosen);
}

}  // namespace plandrel
