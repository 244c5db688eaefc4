#pragma once
#include <filesystem>
#include <functional>

#include <QDialog>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include "config_app/update_check/update_endpoints.h"

class QLabel;
class QMovie;

namespace plandrel {

class BrowserLauncher;
class UserDialogs;

// What an update check needs from outside the window.
struct UpdateCheckSetup {
    UpdateEndpoints endpoints;
    std::filesystem::path programDirectory;  // holds plandrel_update.xml and update.gif
    BrowserLauncher* browser = nullptr;
    std::function<bool()> isConnected;
    int timeoutMs = 15'000;
};

// The update window: it fetches the server's description while the animation runs,
// compares it with the local one, says what it found and closes itself.
class UpdateWindow : public QDialog {
    Q_OBJECT
public:
    // `quiet` is the program's QuietUpdateCheck: while true, "no update" is not said.
    UpdateWindow(const UpdateCheckSetup& setup, UserDialogs& dialogs, bool& quiet, QWidget* owner);
    ~UpdateWindow() override;

    QLabel* lblDesign2;
    QLabel* lblProgress;
    QLabel* imgAnimation;

    QMovie* animation() const { return animation_; }
    bool checkRunning() const { return reply_ != nullptr; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startCheck();
    void finishCheck();
    void closeWindow();

    const UpdateCheckSetup& setup_;
    UserDialogs& dialogs_;
    bool& quiet_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    QMovie* animation_;
    bool started_ = false;
};

// The menu command "Update": without a connection message 225 (in quiet mode too),
// otherwise the update window, modally.
void CheckForUpdate(const UpdateCheckSetup& setup, UserDialogs& dialogs, bool& quiet, QWidget* owner);

}  // namespace plandrel
