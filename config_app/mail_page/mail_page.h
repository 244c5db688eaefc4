#pragma once
#include <QFrame>

#include "common/config_model.h"
#include "config_app/widgets/record_list_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPlainTextEdit;

namespace plandrel {

class ImageButton;

// The message settings page: mail servers, sender, receivers, alert mail texts.
// Layout only; the page's commands attach to these controls from their own module.
class MailSettingsPage : public QFrame {
    Q_OBJECT
public:
    // `servers` is the settings model's server list, which lstServerList shows.
    explicit MailSettingsPage(RecordListModel<ConfigMailServer>& servers, QWidget* parent = nullptr);

    QLabel* lblServerData;
    QLabel* lblMailServer;
    QLineEdit* txtMailServer;
    QCheckBox* chkSmtpAuth;
    QLabel* lblUserName;
    QLineEdit* txtUserName;
    QLabel* lblPWD;
    QLineEdit* txtPwd;
    QLabel* lblSender;
    QLineEdit* txtSender;
    ImageButton* ImgBtnAddServer;
    QLabel* lblAddServer;
    ImageButton* ImgBtnRemoveServer;
    QLabel* lblRemoveServer;
    QLabel* lblMailServerList;
    QListView* lstServerList;
    // The settings model's servers, in the order they are tried.
    RecordListModel<ConfigMailServer>* servers;

    QLabel* lblRecieverOpt;
    QLabel* lblReciever;
    QLineEdit* txtNewReciever;
    ImageButton* ImgBtnAdd;
    QLabel* lblAddReciever;
    ImageButton* ImgBtnRemove;
    QLabel* lblRemoveReciever;
    QLabel* lblListOfRecievers;
    QListWidget* lstListOfRecievers;

    QLabel* lblMessageText;
    QLabel* lblMailSubject;
    QLineEdit* txtMailSubject;
    QLabel* lblMailText;
    QPlainTextEdit* txtMailText;
    ImageButton* ImgBtnInsertDir;
    QLabel* lblAddTaskName;
};

}  // namespace plandrel
