#pragma once
// A main window on a fresh program directory, with scripted dialogs.
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QListView>
#include <QTemporaryDir>

#include "common/string_table.h"
#include "config_app/main_window/unsaved_changes.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"
#include "recording_dialogs.h"
#include "resources/config_text.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace plandrel::testing {

// The task list as the user meets it: clicking a line makes it current and selected.
inline void SelectTaskRow(TaskPage& page, int row) {
    page.lstWatchTasks->setCurrentIndex(page.lstWatchTasks->model()->index(row, 0));
}
inline void SelectTaskNamed(TaskPage& page, const QString& name) {
    const std::optional<int> row = page.tasks->rowNamed(name);
    ASSERT_TRUE(row.has_value()) << name.toStdString();
    SelectTaskRow(page, *row);
}
// -1 when no line is current.
inline int CurrentTaskRow(const TaskPage& page) { return page.lstWatchTasks->currentIndex().row(); }

class WindowTest : public ::testing::Test {
protected:
    std::filesystem::path dir() const { return std::filesystem::path(tempDir.path().toStdString()); }
    std::filesystem::path configFile() const { return dir() / "config.xml"; }

    void writeConfig(const std::string& xml) const { std::ofstream(configFile(), std::ios::binary) << xml; }
    std::string readConfig() const {
        std::ifstream in(configFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    MainWindow& open() {
        window = std::make_unique<MainWindow>(dir(), dialogs);
        window->startUp();
        return *window;
    }

    template <class Control>
    Control* control(const char* name) const {
        auto* found = window->findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    const std::vector<ConfigTask>& tasks() const { return window->taskPage().tasks->records(); }
    bool hasChanged() const { return window->unsavedChanges().hasChanged(); }
    static QString S(ConfigText id) { return ConfigStrings().qtext(id); }

    QTemporaryDir tempDir;
    RecordingDialogs dialogs;
    std::unique_ptr<MainWindow> window;
};

}  // namespace plandrel::testing
