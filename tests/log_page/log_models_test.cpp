/*
 * Checks the two item models of the log page without a window. Entries go in oldest first, as the
 * file holds them, and are read back through the same index and data calls a view uses. The model
 * tester stays attached during each test and aborts on inconsistent indexes or change signals, so
 * the order of inserts and resets is checked along with the cell texts.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "config_app/log_page/log_table_model.h"
#include "config_app/log_page/mini_log_model.h"

using plandrel::LogRow;
using plandrel::LogTableModel;
using plandrel::MiniLogModel;

namespace {

QString cell(const QAbstractItemModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString();
}

std::vector<LogRow> rows(std::initializer_list<const char*> names) {
    std::vector<LogRow> result;
    // Builds the three texts from one letter, so "A" gives "t-A", "s-A" and "m-A" and a swapped
    // column shows at once.
    for (const char* name : names)
        result.push_back({std::string("t-") + name, std::string("s-") + name, std::string("m-") + name});
    return result;
}

TEST(LogTableModel, ListsNewestFirstWithTheTimePaddedAndHidesOnlyTheResetPlaceholder) {
    LogTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    model.setEntries(rows({"A", "B", "C"}));
    ASSERT_EQ(model.rowCount(), 3) << "a real first entry is listed too";
    EXPECT_EQ(cell(model, 0, 0), "t-C     ");
    EXPECT_EQ(cell(model, 0, 1), "s-C");
    EXPECT_EQ(cell(model, 0, 2), "m-C");
    EXPECT_EQ(cell(model, 2, 2), "m-A");

    auto withPlaceholder = rows({"A"});
    // A wholly empty row in front is what a reset log starts with: two rows go in and one is
    // listed.
    withPlaceholder.insert(withPlaceholder.begin(), LogRow{});
    model.setEntries(withPlaceholder);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(cell(model, 0, 2), "m-A");

    // B and C arrive oldest first, so C must end up in row 0 and push the existing A down to row
    // 2.
    model.appendEntries(rows({"B", "C"}));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(model, 0, 2), "m-C");
    EXPECT_EQ(cell(model, 1, 2), "m-B");
    EXPECT_EQ(cell(model, 2, 2), "m-A");

    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    // Appending must also work on a model that has just been emptied.
    model.appendEntries(rows({"D"}));
    EXPECT_EQ(cell(model, 0, 2), "m-D");
}

TEST(MiniLogModel, ShowsTheThreeRowsOfOneEntryOnly) {
    MiniLogModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);

    model.showEntry(rows({"A"}).front());
    model.showEntry(rows({"B"}).front());
    ASSERT_EQ(model.rowCount(), 3) << "earlier readings leave no rows behind";
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(cell(model, 0, 1), "t-B");
    EXPECT_EQ(cell(model, 1, 1), "s-B");
    EXPECT_EQ(cell(model, 2, 1), "m-B");
}

}  // namespace
