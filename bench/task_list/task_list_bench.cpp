// quenrow with a big task list, in one run: the time from an empty process to a window
// that shows its task list and takes input, and the cost of scrolling that list by a page,
// for 10,000 and 100,000 tasks, each beside its floor: the window with 10 tasks for the
// opening, a list of 1,000 tasks (one that already scrolls) for the scrolling. Five rounds,
// alternating the sides; min / median / max printed; exits non-zero over a budget.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>

#include "bench/order_statistics.h"
#include "common/config_writer.h"
#include "common/pass_phrase.h"
#include "common/password_cipher.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/user_dialogs.h"

namespace {

using plandrel::bench::Median;

using plandrel::ConfigModel;
using plandrel::ConfigTask;

constexpr int kRounds = 5;
constexpr int kOpenFloorTasks = 10;
constexpr int kScrollFloorTasks = 1'000;
constexpr int kScrollSteps = 200;

// Every question answered at once, as a user who clicks the first button.
class SilentDialogs : public plandrel::UserDialogs {
public:
    plandrel::MsgAnswer message(QWidget*, const QString&, plandrel::MsgIcon, plandrel::MsgButtons buttons, const QString&) override {
        return buttons == plandrel::MsgButtons::Ok ? plandrel::MsgAnswer::Ok : plandrel::MsgAnswer::No;
    }
    std::optional<QString> openFile(QWidget*, const QString&, const QStringList&) override { return std::nullopt; }
    int execDialog(QDialog&) override { return QDialog::Rejected; }
};

// A settings folder with `count` tasks of the usual kinds and schedules.
struct Installation {
    QTemporaryDir dir;
    std::filesystem::path path() const { return dir.path().toStdString(); }
    explicit Installation(int count) {
        ConfigModel model;
        model.tasks.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            ConfigTask task;
            task.name = "Sicherung " + std::to_string(i);
            task.exe = "/usr/local/bin/sicherung";
            task.param = "--ziel /srv/band" + std::to_string(i % 7);
            task.flag = i % 3 == 0 ? 1 : i % 3 == 1 ? 2 : 11;
            task.interval = {0, static_cast<std::int16_t>(i % 60), static_cast<std::int16_t>(1 + i % 5)};
            task.start = {0, static_cast<std::int16_t>(i % 60), static_cast<std::int16_t>(i % 24)};
            task.days = {true, true, true, true, true, i % 2 == 0, false};
            model.tasks.push_back(std::move(task));
        }
        if (!plandrel::SaveConfig(path() / "config.xml", model, plandrel::PasswordCipher(plandrel::PassPhrase::Delivered())))
            std::fprintf(stderr, "config.xml not written\n");
    }
};

// The window from nothing until its task list has been painted and the event loop is free.
double OpenMs(const Installation& install, std::unique_ptr<plandrel::MainWindow>& window, SilentDialogs& dialogs) {
    QElapsedTimer clock;
    clock.start();
    window = std::make_unique<plandrel::MainWindow>(install.path(), dialogs);
    window->startUp();
    window->show();
    QListView* list = window->taskPage().lstWatchTasks;
    // The task list is on a page that may not be the first: it is shown, as a user would.
    list->window()->activateWindow();
    list->viewport()->repaint();
    QCoreApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

// One page down and a repaint, averaged over a walk through the list.
double ScrollStepMs(QListView* list) {
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(0);
    QElapsedTimer clock;
    clock.start();
    for (int step = 0; step < kScrollSteps; ++step) {
        bar->setValue(step % 2 == 0 ? bar->value() + bar->pageStep() * 37 : bar->value() + bar->pageStep());
        list->viewport()->repaint();
    }
    return clock.nsecsElapsed() / 1e6 / kScrollSteps;
}

struct Figures {
    std::vector<double> open;
    std::vector<double> scroll;
    int rows = 0;
};

Figures Measure(const Installation& install) {
    Figures figures;
    SilentDialogs dialogs;
    std::unique_ptr<plandrel::MainWindow> window;
    figures.open.push_back(OpenMs(install, window, dialogs));
    figures.rows = window->taskPage().lstWatchTasks->model()->rowCount();
    figures.scroll.push_back(ScrollStepMs(window->taskPage().lstWatchTasks));
    return figures;
}

void Print(const char* what, const std::vector<double>& values, const std::vector<double>& floor) {
    const auto [least, most] = std::minmax_element(values.begin(), values.end());
    std::printf("%-34s min %8.2f  median %8.2f  max %8.2f ms  = %6.2f x floor median %.2f ms\n", what, *least, Median(values), *most,
                Median(values) / Median(floor), Median(floor));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Installation openFloor(kOpenFloorTasks);
    const Installation scrollFloor(kScrollFloorTasks);
    // Each floor's figure of one measurement: the opening of the one, the scrolling of the other.
    const auto measureFloor = [&] {
        Figures f = Measure(openFloor);
        f.scroll = Measure(scrollFloor).scroll;
        return f;
    };
    const std::map<int, Installation*> big = {{10'000, new Installation(10'000)}, {100'000, new Installation(100'000)}};

    std::map<int, Figures> figures;
    Figures floorFigures;
    for (int round = 0; round < kRounds; ++round) {
        // Alternating sides: the floor before the big list in even rounds, after it in odd ones.
        for (const auto& [count, install] : big) {
            if (round % 2 == 0) {
                const Figures f = measureFloor();
                floorFigures.open.push_back(f.open[0]);
                floorFigures.scroll.push_back(f.scroll[0]);
            }
            const Figures f = Measure(*install);
            if (f.rows != count) {
                std::printf("budget: %d tasks listed of %d\n", f.rows, count);
                return 1;
            }
            figures[count].open.push_back(f.open[0]);
            figures[count].scroll.push_back(f.scroll[0]);
            if (round % 2 == 1) {
                const Figures g = measureFloor();
                floorFigures.open.push_back(g.open[0]);
                floorFigures.scroll.push_back(g.scroll[0]);
            }
        }
    }

    // Budgets: the window usable within a second; a page of scrolling within a frame (16 ms)
    // and at most twice what the 1,000-task list costs, so the length of the list is not felt.
    constexpr double kOpenBudgetMs = 1000.0;
    constexpr double kScrollBudgetMs = 16.0;
    constexpr double kScrollRatioBudget = 2.0;
    bool ok = true;
    for (const auto& [count, f] : figures) {
        const std::string name = std::to_string(count) + " tasks";
        Print(("open " + name).c_str(), f.open, floorFigures.open);
        Print(("scroll a page, " + name).c_str(), f.scroll, floorFigures.scroll);
        const bool openOk = Median(f.open) <= kOpenBudgetMs;
        const double ratio = Median(f.scroll) / std::max(Median(floorFigures.scroll), 0.05);
        const bool scrollOk = Median(f.scroll) <= kScrollBudgetMs && ratio <= kScrollRatioBudget;
        std::printf("budget open %s: %.1f ms (budget %.0f ms) %s\n", name.c_str(), Median(f.open), kOpenBudgetMs, openOk ? "ok" : "OVER");
        std::printf("budget scroll %s: %.3f ms a page (budget %.0f ms), %.2f x floor (budget %.1f) %s\n", name.c_str(),
                    Median(f.scroll), kScrollBudgetMs, ratio, kScrollRatioBudget, scrollOk ? "ok" : "OVER");
        ok = ok && openOk && scrollOk;
    }
    for (const auto& entry : big) delete entry.second;
    return ok ? 0 : 1;
}
