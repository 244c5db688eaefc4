/*
 * Runs one update check inside a modal window. CheckForUpdate tests the connection and opens the
 * window; its first appearance queues the request, and the finished reply leads to the comparison,
 * a message where one is due, and closing. While a request runs, reply_ is set, and both the
 * destructor and checkRunning() rely on that. The caller's quiet flag is shared by reference and
 * is changed here.
 */
#include "config_app/update_check/update_window.h"

#include <QLabel>
#include <QMovie>
#include <QNetworkReply>
#include <QTimer>
#include <QVBoxLayout>

#include "common/string_table.h"
#include "config_app/update_check/update_description.h"
#include "config_app/update_check/update_request.h"
#include "config_app/widgets/user_dialogs.h"
#include "platform/process/browser_launcher.h"
#include "resources/config_text.h"

namespace plandrel {

// The setup, the dialogs and the quiet flag are kept as references, so they must outlive the
// window.
UpdateWindow::UpdateWindow(const UpdateCheckSetup& setup, UserDialogs& dialogs, bool& quiet, QWidget* owner)
    : QDialog(owner),
      lblDesign2(new QLabel(this)),
      lblProgress(new QLabel(this)),
      imgAnimation(new QLabel(this)),
      setup_(setup),
      dialogs_(dialogs),
      quiet_(quiet),
      animation_(new QMovie(this)) {
    setObjectName(QStringLiteral("frmUpdate"));
    lblDesign2->setObjectName(QStringLiteral("lblDesign2"));
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    imgAnimation->setObjectName(QStringLiteral("imgAnimation"));
    lblProgress->setText(ConfigStrings().qtext(ConfigText::UpdateRunning));
    imgAnimation->setAlignment(Qt::AlignCenter);
    imgAnimation->setMovie(animation_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDesign2);
    layout->addWidget(imgAnimation);
    layout->addWidget(lblProgress);
}

UpdateWindow::~UpdateWindow() {
    // A window closed during the request says nothing more about it.
    if (reply_) {
        // abort() emits finished, which would run finishCheck() and its messages on a window being
        // destroyed. The signal is therefore disconnected first.
        reply_->disconnect(this);
        reply_->abort();
    }
}

void UpdateWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown more than once, for example after being hidden; the flag keeps that
    // from starting a second request.
    if (!started_) {
        started_ = true;
        // Once the window is on screen, so the animation is seen while the request runs.
        QTimer::singleShot(0, this, &UpdateWindow::startCheck);
    }
}

void UpdateWindow::startCheck() {
    lblDesign2->setText(QLatin1Char(' ') + ConfigStrings().qtext(ConfigText::Update));
    setWindowTitle(ConfigStrings().qtext(ConfigText::Update));
    animation_->setFileName(QString::fromStdString((setup_.programDirectory / "update.gif").string()));
    animation_->start();
    reply_ = RequestUpdateDescription(network_, setup_.endpoints.descriptionAddress(), setup_.timeoutMs);
    // Connecting after the request has started loses nothing, because the reply reports its end
    // through the event loop, which runs again only after this method returns.
    connect(reply_, &QNetworkReply::finished, this, &UpdateWindow::finishCheck);
}

void UpdateWindow::finishCheck() {
    QNetworkReply* reply = reply_;
    // Cleared before any message opens, so the check no longer counts as running and the
    // destructor does not abort a finished reply. deleteLater() is used because the reply is still
    // emitting its signal.
    reply_ = nullptr;
    reply->deleteLater();
    const Result<std::string> fetched = ReadUpdateReply(*reply);
    const auto& strings = ConfigStrings();
    // A failed transfer is reported even in quiet mode, and the method then goes on, so a broken
    // local file is still noticed.
    if (!fetched.error().empty()) {
        const QString lineBreak = QStringLiteral("\r\n");
        dialogs_.message(this,
                         strings.qtext(ConfigText::UpdateServerUnreachable) + lineBreak +
                             strings.qtext(ConfigText::FailureCause) + lineBreak + QString::fromStdString(fetched.error()),
                         MsgIcon::Information, MsgButtons::Ok);
    }

    // After a failed transfer the empty text takes the place of the description. With a sound
    // local file that gives RemoteNotXml, which adds no second message.
    const UpdateComparison comparison =
        CompareUpdateDescriptions(fetched ? fetched.value() : std::string(), setup_.programDirectory / "plandrel_update.xml");
    switch (comparison.verdict) {
        case UpdateComparison::Verdict::LocalFileBroken:
            dialogs_.message(this,
                             strings.qtext(ConfigText::UpdateFileNotLoaded) + QLatin1Char(' ') +
                                 QString::fromStdString(comparison.localError),
                             MsgIcon::Information, MsgButtons::Ok);
            break;
        // Text that arrived but is not XML also ends here, and the window closes without a word.
        case UpdateComparison::Verdict::RemoteNotXml:
            break;
        case UpdateComparison::Verdict::Newer:
            // The question is asked in quiet mode as well; the page opens only on Yes and with a
            // browser launcher set.
            if (dialogs_.message(this, strings.qtext(ConfigText::NewVersionQuestion), MsgIcon::Information,
                                 MsgButtons::YesNo) == MsgAnswer::Yes &&
                setup_.browser) {
                setup_.browser->OpenPage(setup_.endpoints.downloadPage().toString().toStdString());
            }
            break;
        case UpdateComparison::Verdict::NotNewer:
            animation_->stop();
            if (!quiet_)
                dialogs_.message(this, strings.qtext(ConfigText::NoUpdate), MsgIcon::Information, MsgButtons::Ok);
            // Quiet mode covers a single "no update" result: the next check that finds none will
            // say so. The other verdicts leave the flag as it was.
            quiet_ = false;
            break;
    }
    // Every verdict ends here, after its message has been answered.
    closeWindow();
}

void UpdateWindow::closeWindow() {
    animation_->stop();
    // Accepting the dialog ends its modal run, so CheckForUpdate can return.
    accept();
}

void CheckForUpdate(const UpdateCheckSetup& setup, UserDialogs& dialogs, bool& quiet, QWidget* owner) {
    // A setup without a connection test counts as offline.
    if (!setup.isConnected || !setup.isConnected()) {
        dialogs.message(owner, ConfigStrings().qtext(ConfigText::NotOnline), MsgIcon::Information, MsgButtons::Ok);
        return;
    }
    // The window lives on the stack, so execDialog must not return before the dialog has ended.
    // Leaving the function destroys the window and aborts a request still running.
    UpdateWindow window(setup, dialogs, quiet, owner);
    dialogs.execDialog(window);
}

}  // namespace plandrel
