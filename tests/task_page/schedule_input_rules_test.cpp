/*
 * Checks how the task page's schedule fields and switches behave without a main window or a
 * service. Each test builds a page with the rules object attached, sets or clicks the real
 * widgets, and reads the outcome from the widgets, the collected messages or the change counter.
 * The field checks normalise empty input and append one message line per broken rule, while the
 * switches enable their groups and keep day boxes and presets in step. Tests about focus have to
 * show the page and wait until its window is active, because Qt reports a focus widget only then.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "common/string_table.h"
#include "config_app/task_page/schedule_input_rules.h"
#include "config_app/task_page/task_page.h"
#include "resources/config_text.h"

using namespace plandrel;

namespace {

// The task list a page shows; a base of its own, so that it is there before the page.
struct PageTaskList {
    // The record's name is what the model shows for each task.
    RecordListModel<ConfigTask> taskList{&ConfigTask::name};
};

// The task page with only its schedule rules attached.
class SchedulePage : private PageTaskList, public TaskPage {
public:
    // The callback only counts, so a test can tell that a change was reported without needing a
    // window that tracks unsaved changes.
    SchedulePage() : TaskPage(taskList) { rules = new ScheduleInputRules(*this, [this] { ++changes; }); }
    template <typename T>
    T* get(const char* name) {
        // Looks the widget up by its object name and type. A misspelt name or wrong type gives a
        // null pointer, which the callers dereference unchecked.
        return findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* field(const char* name) { return get<QLineEdit>(name); }
    // Takes the three field names first and then their texts, both in the order hour, minute,
    // second.
    void fill(const char* h, const char* m, const char* s, const QString& a, const QString& b, const QString& c) {
        field(h)->setText(a);
        field(m)->setText(b);
        field(s)->setText(c);
    }

    ScheduleInputRules* rules;
    int changes = 0;
};

// The checks end each message with a line break, so expected texts are built the same way and
// several can simply be joined.
QString Line(ConfigText id) { return ConfigStrings().qtext(id) + QLatin1Char('\n'); }

}  // namespace

TEST(IsDigitsOnly, AcceptsOnlyNonEmptyDigitStrings) {
    struct Case {
        const char* text;
        bool expected;
    };
    // " 5" and "-1" matter because an ordinary number conversion would take them, and "²" because
    // it looks like a digit without being one of 0 to 9.
    for (const Case& c : {Case{"0", true}, Case{"07", true}, Case{"", false}, Case{"5a", false},
                          Case{" 5", false}, Case{"-1", false}, Case{"²", false}}) {
        EXPECT_EQ(IsDigitsOnly(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

TEST(ScheduleChecks, IntervalFieldRulesAndMessages) {
    struct Case {
        const char* label;
        QString hour, minute, second;
        bool valid;
        QString messages;
        QString hourAfter;
    };
    // Empty fields are filled with 00 first, so three empty ones give 00:00:00, which breaks only
    // the rule against a zero interval. Hours end at 23, minutes and seconds at 59. With "5a", 00,
    // 00 only the hour message appears, not the zero rule on top. Refused text stays in its field
    // for the user to correct.
    const Case cases[] = {
        {"all empty become 00 and only the zero rule fires", "", "", "", false, Line(ConfigText::IntervalTooShort),
         "00"},
        {"single digit is valid and kept", "7", "", "", true, "", "7"},
        {"one second is enough", "00", "00", "01", true, "", "00"},
        {"24 hours is out of range", "24", "00", "01", false, Line(ConfigText::IntervalHoursInvalid), "24"},
        {"letters are refused", "5a", "00", "00", false, Line(ConfigText::IntervalHoursInvalid), "5a"},
        {"every bad field is reported", "24", "60", "99", false,
         Line(ConfigText::IntervalHoursInvalid) + Line(ConfigText::IntervalMinutesInvalid) +
             Line(ConfigText::IntervalSecondsInvalid),
         "24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SchedulePage page;
        page.fill("txtIntHour", "txtIntMinute", "txtIntSecond", c.hour, c.minute, c.second);
        QString messages;
        EXPECT_EQ(page.rules->CheckIntervalFields(messages), c.valid);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(page.field("txtIntHour")->text(), c.hourAfter);
    }
}

TEST(ScheduleChecks, StartAndStopUseTheirOwnMessagesAndAppend) {
    SchedulePage page;
    // Only the 60 is out of range; 23 and 59 are the highest values allowed in their fields.
    page.fill("txtStartHour", "txtStartMinute", "txtStartSecond", "23", "59", "60");
    page.fill("txtStopHour", "txtStopMinute", "txtStopSecond", "", "", "");
    // The text already present must survive, because the caller collects the messages of several
    // checks in one string.
    QString messages = QStringLiteral("vorher\n");
    EXPECT_FALSE(page.rules->CheckStartTimeFields(messages));
    EXPECT_TRUE(page.rules->CheckStopTimeFields(messages));  // an empty stop time is 00:00:00
    EXPECT_EQ(messages, QStringLiteral("vorher\n") + Line(ConfigText::StartSecondsInvalid));
    EXPECT_EQ(page.field("txtStopSecond")->text(), QStringLiteral("00"));
}

TEST(ScheduleChecks, FocusEndsInTheLastInvalidField) {
    SchedulePage page;
    page.show();
    // Setting a focus has a visible effect only in the active window, so the test stops here if
    // the window never becomes active.
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // Hour and minute are both wrong and the seconds are right. The checks run from left to right
    // and each bad field takes the focus, so the minute has it at the end.
    page.fill("txtStartHour", "txtStartMinute", "txtStartSecond", "99", "ab", "00");
    QString messages;
    page.rules->CheckStartTimeFields(messages);
    EXPECT_EQ(QApplication::focusWidget(), page.field("txtStartMinute"));
}

TEST(ScheduleSwitches, StopTimeChecksTheIntervalAndGroupsFollowTheirSwitch) {
    SchedulePage page;
    // The reactions are called once by hand to bring the groups in line with switches that are
    // still off; no click has done so yet.
    page.rules->IntervalSwitchReaction();
    page.rules->StartTimeSwitchReaction();
    page.rules->StopTimeSwitchReaction();
    EXPECT_FALSE(page.field("txtIntHour")->isEnabled());
    EXPECT_FALSE(page.get<QLabel>("lblStopTime")->isEnabled());

    // A stop time limits a repeating task, so switching it on switches the interval on as well,
    // and both groups of fields open.
    page.get<QCheckBox>("optStopTime")->click();
    EXPECT_TRUE(page.get<QCheckBox>("optIntervall")->isChecked());
    EXPECT_TRUE(page.field("txtIntSecond")->isEnabled());
    EXPECT_TRUE(page.field("txtStopHour")->isEnabled());
    EXPECT_EQ(page.field("txtStopHour")->palette().color(QPalette::Base), QColor(Qt::white));

    page.get<QCheckBox>("optStopTime")->click();
    EXPECT_FALSE(page.field("txtStopHour")->isEnabled());
    EXPECT_TRUE(page.get<QCheckBox>("optIntervall")->isChecked());  // the interval stays
    EXPECT_GT(page.changes, 0);
}

TEST(ScheduleSwitches, DayPresetsAndCustomChoice) {
    SchedulePage page;
    // One character per box in the order of dayBoxes(), Monday first: "1111100" means Monday to
    // Friday.
    const auto days = [&page] {
        QString result;
        for (QCheckBox* day : page.rules->dayBoxes()) result += day->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        return result;
    };
    // The day choice has to be on first, since click() does nothing on a disabled button.
    page.get<QCheckBox>("optAdvancedSettings")->click();
    page.get<QRadioButton>("optWorkDays")->click();
    EXPECT_EQ(days(), QStringLiteral("1111100"));
    EXPECT_TRUE(page.get<QRadioButton>("optWorkDays")->isChecked());
    EXPECT_FALSE(page.get<QRadioButton>("optCustom")->isChecked());

    // Saturday on top of the work days fits no preset, so the choice moves to custom by itself.
    page.get<QCheckBox>("optSaturday")->click();
    EXPECT_TRUE(page.get<QRadioButton>("optCustom")->isChecked());
    EXPECT_FALSE(page.get<QRadioButton>("optWorkDays")->isChecked());

    page.get<QRadioButton>("optCustom")->click();
    page.get<QRadioButton>("optCustom")->click();  // clicking the chosen one keeps it chosen
    EXPECT_TRUE(page.get<QRadioButton>("optCustom")->isChecked());
    page.get<QRadioButton>("optWeekend")->click();
    EXPECT_EQ(days(), QStringLiteral("0000011"));
    page.get<QRadioButton>("optDaily")->click();
    EXPECT_EQ(days(), QStringLiteral("1111111"));

    // Switching the day choice off greys the boxes out but keeps what they show.
    page.get<QCheckBox>("optAdvancedSettings")->click();
    // Boxes and presets are both locked, and the seven days set by "optDaily" remain, ready for
    // the choice to be switched on again.
    EXPECT_FALSE(page.get<QCheckBox>("optMonday")->isEnabled());
    EXPECT_FALSE(page.get<QRadioButton>("optDaily")->isEnabled());
    EXPECT_EQ(days(), QStringLiteral("1111111"));
}

TEST(ScheduleSwitches, PresetSetByCodeSetsItsDays) {
    SchedulePage page;
    // setChecked() emits toggled but not clicked, so a preset that only reacted to clicks would
    // leave the day boxes unset here.
    page.get<QRadioButton>("optWeekend")->setChecked(true);  // as loading the settings does
    EXPECT_TRUE(page.get<QCheckBox>("optSaturday")->isChecked());
    EXPECT_FALSE(page.get<QCheckBox>("optMonday")->isChecked());
    EXPECT_TRUE(page.get<QRadioButton>("optWeekend")->isChecked());
    // The preset changes day boxes itself, and that must not count as a custom choice the way a
    // click on Saturday does.
    EXPECT_FALSE(page.get<QRadioButton>("optCustom")->isChecked());
}

TEST(TimeFields, TwoDigitsMoveOnAndEmptyingMovesBack) {
    SchedulePage page;
    // The interval is switched on so that its fields are enabled and can take focus and keys.
    page.get<QCheckBox>("optIntervall")->click();
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // The minute is filled beforehand, so the test can see that moving on also selects what the
    // next field holds.
    page.field("txtIntMinute")->setText(QStringLiteral("45"));

    page.field("txtIntHour")->setFocus();
    // The second digit fills the hour and moves the focus on; a single digit would stay, since
    // another may follow.
    QTest::keyClicks(page.field("txtIntHour"), QStringLiteral("12"));
    EXPECT_EQ(QApplication::focusWidget(), page.field("txtIntMinute"));
    EXPECT_EQ(page.field("txtIntMinute")->selectedText(), QStringLiteral("45"));

    // With "45" selected, one Backspace empties the field, and an empty field sends the focus back
    // to the hour, again with its text selected.
    QTest::keyClick(page.field("txtIntMinute"), Qt::Key_Backspace);  // removes the selection
    EXPECT_EQ(QApplication::focusWidget(), page.field("txtIntHour"));
    EXPECT_EQ(page.field("txtIntHour")->selectedText(), QStringLiteral("12"));

    // keyClicks sends all three keys to the hour field, even after the second has moved the focus
    // on. The first replaces the selected "12", and the third meets a field that is already full.
    QTest::keyClicks(page.field("txtIntHour"), QStringLiteral("123"));  // at most two characters
    EXPECT_EQ(page.field("txtIntHour")->text().size(), 2);
    EXPECT_GT(page.changes, 0);
}
