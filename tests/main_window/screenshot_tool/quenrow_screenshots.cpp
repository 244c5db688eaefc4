// Opens the quenrow main window on a sample installation and saves a PNG of the screen for
// each page (and one with a balloon tip) for the README. Run it under Xvfb through
// scripts/screenshots.
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/user_dialogs.h"

namespace {

// A screenshot run answers nothing: every question is left with its safe answer.
class SilentDialogs : public plandrel::UserDialogs {
public:
    plandrel::MsgAnswer message(QWidget*, const QString& text, plandrel::MsgIcon, plandrel::MsgButtons buttons,
                                const QString&) override {
        std::fprintf(stderr, "quenrow_screenshots: message: %s\n", qPrintable(text));
        return buttons == plandrel::MsgButtons::Ok ? plandrel::MsgAnswer::Ok : plandrel::MsgAnswer::No;
    }
    std::optional<QString> openFile(QWidget*, const QString&, const QStringList&) override { return std::nullopt; }
    int execDialog(QDialog&) override { return QDialog::Rejected; }
};

bool SaveScreen(const QString& file) {
    QTest::qWait(300);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1024, 768);
    return shot.save(file, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: quenrow_screenshots <installation dir> <output dir>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    SilentDialogs dialogs;
    plandrel::MainWindow window(std::filesystem::path(argv[1]), dialogs);
    window.startUp();
    window.setGeometry(0, 0, 1024, 768);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    (void)QTest::qWaitForWindowActive(&window);  // without a window manager it may never be active

    bool ok = true;
    window.showTaskPage();
    ok &= SaveScreen(out + QStringLiteral("/quenrow-tasks.png"));
    window.showMessagePage();
    ok &= SaveScreen(out + QStringLiteral("/quenrow-messages.png"));
    window.showLogPage();
    ok &= SaveScreen(out + QStringLiteral("/quenrow-log.png"));

    // The balloon of the task name field, as the pointer brings it up.
    window.showTaskPage();
    window.setToolTips(true);
    QLineEdit* name = window.taskPage().txtTaskName;
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(name->mapToGlobal(QPoint(5, 5))));
    QApplication::sendEvent(name, &enter);
    ok &= SaveScreen(out + QStringLiteral("/quenrow-balloon.png"));
    return ok ? 0 : 1;
}
