#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/control_protocol.h"
#include "service/schedule/start_state.h"
#include "tests/common/temp_dir.h"

namespace plandrel {
namespace {

ConfigTask StartTask(const std::string& name, int flag, int hour, bool catchUp) {
    ConfigTask record;
    record.name = name;
    record.flag = flag;
    record.interval.sec = record.interval.min = record.interval.hour = -1;
    record.start.hour = static_cast<std::int16_t>(hour);
    record.start.min = record.start.sec = 0;
    record.stop.sec = record.stop.min = record.stop.hour = -1;
    record.days = {true, true, true, true, true, false, false};
    record.catchUp = catchUp;
    return record;
}

TEST(CatchUp, OnlyStartTimeTasksWithTheSwitchWhoseTimePassedAndDidNotRunToday) {
    const LocalMoment dayTen = MakeMoment(20000, 10, 0, 0);
    const std::time_t todayNine = TimeOfMoment(MakeMoment(20000, 9, 0, 0));
    const std::time_t yesterday = TimeOfMoment(MakeMoment(19999, 9, 0, 0));
    struct Case {
        ConfigTask record;
        StartState state;
        bool due;
    };
    const Case cases[] = {
        {StartTask("a", 2, 8, true), {}, true},
        {StartTask("b", 2, 8, false), {}, false},          // switch off
        {StartTask("c", 2, 11, true), {}, false},          // start time still to come
        {StartTask("d", 3, 8, true), {}, false},           // interval tasks switch on by themselves
        {StartTask("e", 2, 8, true), {{"e", todayNine}}, false},  // ran today
        {StartTask("f", 2, 8, true), {{"f", yesterday}}, true},
        {StartTask("g", 10, 8, true), {}, dayTen.weekday < 5},
    };
    for (const auto& c : cases) {
        const auto due = TasksToCatchUp({c.record}, dayTen, c.state);
        EXPECT_EQ(!due.empty(), c.due) << c.record.name;
    }
    // A name is made up once, by its first record.
    EXPECT_EQ(TasksToCatchUp({StartTask("x", 2, 8, true), StartTask("x", 2, 7, true)}, dayTen, {}),
              std::vector<int>{0});
}

TEST(StartStateFile, RoundTripsAndSkipsWhatItCannotRead) {
    testing::TempDir dir;
    const auto file = dir / "zorbex.state";
    EXPECT_TRUE(LoadStartState(file).empty());
    const StartState state{{"Sicherung täglich", 1800000000}, {"b", 42}};
    ASSERT_TRUE(SaveStartState(file, state));
    EXPECT_EQ(LoadStartState(file), state);
    dir.write("zorbex.state", "17 eins\nkaputt\n12x zwei\n\n99 \n5 drei vier\n");
    EXPECT_EQ(LoadStartState(file), (StartState{{"eins", 17}, {"drei vier", 5}}));
}

// Task names and start times are nobody else's business, whatever the umask: a new file is
// the service account's alone; a mode the administrator gave an existing one stays.
TEST(StartStateFile, ANewFileIsOwnerOnlyAnExistingOneKeepsItsMode) {
    testing::TempDir dir;
    const auto file = dir / "zorbex.state";
    const mode_t umaskBefore = ::umask(022);
    const bool saved = SaveStartState(file, {{"a", 1}});
    ::umask(umaskBefore);
    ASSERT_TRUE(saved);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(SaveStartState(file, {{"b", 2}}));
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// A link put where the state belongs is neither read through nor replaced.
TEST(StartStateFile, ALinkInItsPlaceIsNeitherReadNorReplaced) {
    testing::TempDir dir;
    const auto secret = dir.write("secret", "1800000000 Geheim\n");
    const auto file = dir / "zorbex.state";
    std::filesystem::create_symlink(secret, file);
    EXPECT_TRUE(LoadStartState(file).empty());
    EXPECT_FALSE(SaveStartState(file, {{"a", 1}}));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(testing::ReadFile(secret), "1800000000 Geheim\n");
}

}  // namespace
}  // namespace plandrel
