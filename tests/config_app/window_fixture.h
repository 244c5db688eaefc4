/*
 * Test base that opens the real main window on a temporary program directory, with recorded
 * dialogs in place of real ones. A test writes config.xml if it needs one, calls open(), works on
 * the controls and reads the file back.
 */
#pragma once
// A main window on a fresh program directory, with scripted dialogs.
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/string_table.h"
#include "config_app/cls_change.h"
#include "config_app/frm_main.h"
#include "recording_dialogs.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace plandrel::testing {

class WindowTest : public ::testing::Test {
protected:
    std::filesystem::path dir() const { return std::filesystem::path(tempDir.path().toStdString()); }
    std::filesystem::path configFile() const { return dir() / "config.xml"; }

    void writeConfig(const std::string& xml) const { std::ofstream(configFile(), std::ios::binary) << xml; }
    std::string readConfig() const {
        std::ifstream in(configFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Has to run before control() and hasChanged(), which use the window without checking that it
    // exists.
    FrmMain& open() {
        window = std::make_unique<FrmMain>(dir(), dialogs);
        window->Form_Load();
        return *window;
    }

    template <class Control>
    Control* control(const char* name) const {
        // The lookup needs both the type and the name to fit. A miss is reported but still returns
        // null to the caller.
        auto* found = window->findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    bool hasChanged() const { return window->objChange().HasChanged(); }
    static QString S(int id) { return ConfigStrings().qtext(id); }

    // Members are destroyed in reverse order, so the window goes before the dialogs and the
    // directory it was given. Keep it last.
    QTemporaryDir tempDir;
    RecordingDialogs dialogs;
    std::unique_ptr<FrmMain> window;
};

}  // namespace plandrel::testing
