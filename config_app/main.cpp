#include <QApplication>

#include "common/program_dir.h"
#include "config_app/frm_main.h"
#include "config_app/qt_user_dialogs.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quenrow"));

    plandrel::QtUserDialogs dialogs;
    plandrel::FrmMain window(plandrel::ProgramDirectory(), dialogs);
    window.Form_Load();
    window.show();
    return app.exec();
}
