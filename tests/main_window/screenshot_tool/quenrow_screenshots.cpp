// Opens the quenrow main window on a sample installation and saves a PNG of the screen for
// each page, one with a balloon tip, one of each look of the service panel and one of the
// message about a config.xml that could not be read whole, for the README. Run it under
// Xvfb with a window manager through scripts/screenshots.
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDialog>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "common/string_table.h"
#include "config_app/main_window/main_window.h"
#include "config_app/service_panel/service_panel_view.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/qt_translation.h"
#include "config_app/widgets/user_dialogs.h"
#include "platform/systemd/systemd_service_manager.h"
#include "resources/config_text.h"

namespace {

// A screenshot run answers nothing: every question is left with its safe answer.
class SilentDialogs : public plandrel::UserDialogs {
public:
    plandrel::MsgAnswer message(QWidget*, const QString& text, plandrel::MsgIcon, plandrel::MsgButtons buttons,
                                const QString&) override {
        std::fprintf(stderr, "quenrow_screenshots: message: %s\n", qPrintable(text));
        if (first.isEmpty()) first = text;
        return buttons == plandrel::MsgButtons::Ok ? plandrel::MsgAnswer::Ok : plandrel::MsgAnswer::No;
    }
    std::optional<QString> openFile(QWidget*, const QString&, const QStringList&) override { return std::nullopt; }
    int execDialog(QDialog&) override { return QDialog::Rejected; }

    QString first;  // the first message asked, shown again for its own screenshot
};

bool SaveScreen(const QString& file) {
    QTest::qWait(300);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1024, 768);
    return shot.save(file, "PNG");
}

}  // namespace

bool Present(QWidget& window) {
    // The pointer rests below the window, so no balloon pops up in a picture by chance.
    QCursor::setPos(1020, 764);
    window.setGeometry(0, 0, 1024, 740);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    (void)QTest::qWaitForWindowActive(&window);  // without a window manager it may never be active
    return true;
}

// The panel in each of its looks, with the texts the program gives them. The reason of
// the unreachable look is a real one: that of a bus that is not there.
bool SaveServiceStates(plandrel::MainWindow& window, const QString& out) {
    const auto text = [](plandrel::ConfigText id) { return plandrel::ConfigStrings().qtext(id); };
    plandrel::SystemdServiceManager noBus(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/system_bus_socket"), QStringLiteral("none")));
    const QString reason = QString::fromStdString(noBus.Status("zorbex.service").reason);
    plandrel::ServicePanelView& panel = window.panel();
    bool ok = true;
    panel.showRunningLook(true);
    ok &= SaveScreen(out + QStringLiteral("/quenrow-service-running.png"));
    panel.showStoppedLook(true);
    ok &= SaveScreen(out + QStringLiteral("/quenrow-service-stopped.png"));
    panel.setStateText(text(plandrel::ConfigText::ServiceNotInstalled));
    ok &= SaveScreen(out + QStringLiteral("/quenrow-service-not-installed.png"));
    panel.setStateText(text(plandrel::ConfigText::ServiceNotReachable) + QStringLiteral(": ") + reason);
    ok &= SaveScreen(out + QStringLiteral("/quenrow-service-unreachable.png"));
    panel.showRunningLook(true);
    panel.setStateText(text(plandrel::ConfigText::ServiceOutsideSystemd));
    ok &= SaveScreen(out + QStringLiteral("/quenrow-service-outside-systemd.png"));
    panel.showStoppedLook(true);
    return ok;
}

// The message a start on a partly unreadable config.xml asks, over the window it belongs to.
bool SavePartialLoadMessage(const std::filesystem::path& installation, const QString& out) {
    SilentDialogs dialogs;
    plandrel::MainWindow window(installation, dialogs);
    window.startUp();
    if (!Present(window) || dialogs.first.isEmpty()) return false;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Orbisk plandrel"), dialogs.first, QMessageBox::Ok, &window);
    box.show();
    box.move(window.geometry().center() - box.rect().center());
    return SaveScreen(out + QStringLiteral("/quenrow-partial-load.png"));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: quenrow_screenshots <installation dir> <output dir> [<partly readable installation>]\n");
        return 2;
    }
    plandrel::InstallGermanQtTexts(app);
    const QString out = QString::fromLocal8Bit(argv[2]);
    SilentDialogs dialogs;
    plandrel::MainWindow window(std::filesystem::path(argv[1]), dialogs);
    window.startUp();
    if (!Present(window)) return 1;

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
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(name, &leave);

    ok &= SaveServiceStates(window, out);
    window.hide();
    if (argc == 4) ok &= SavePartialLoadMessage(std::filesystem::path(argv[3]), out);
    return ok ? 0 : 1;
}
