// Qt's own texts in the program's language: with Qt's German catalog loaded (as main()
// loads it) every standard button and the program chooser speak German, and the chooser
// offers the programs a user can start on Linux first.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <sys/stat.h>

#include "config_app/widgets/executable_file_filter.h"
#include "config_app/widgets/qt_translation.h"
#include "config_app/widgets/qt_user_dialogs.h"
#include "window_fixture.h"

namespace plandrel::testing {
namespace {

// Qt's English texts that a German session must never show ("OK" is German too).
const QStringList kEnglishTexts = {
    QStringLiteral("&Yes"),  QStringLiteral("&No"),       QStringLiteral("Cancel"),         QStringLiteral("&Cancel"),
    QStringLiteral("Yes"),   QStringLiteral("No"),
    QStringLiteral("&Open"), QStringLiteral("Open"),      QStringLiteral("Look in:"),       QStringLiteral("File name:"),
    QStringLiteral("Files of type:"), QStringLiteral("Detail View"), QStringLiteral("List View"),
    QStringLiteral("Back"),  QStringLiteral("Forward"),   QStringLiteral("Parent Directory"),
    QStringLiteral("Create New Folder"), QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date Modified"),
};

// The translator is installed for the whole application, so each test gets a fresh one and takes
// it out again; tests of other fixtures in the same process then see Qt's texts untouched by it.
class GermanQtTextsTest : public WindowTest {
protected:
    void SetUp() override {
        translator = InstallGermanQtTexts(*QCoreApplication::instance());
        // A fatal failure in SetUp skips the test body, so a missing catalog is reported once here
        // and not as a series of wrong texts. TearDown still runs then, with a null translator,
        // and deleting null does nothing.
        ASSERT_NE(translator, nullptr) << "Qt's German catalog (qt6-translations-l10n) is not installed";
    }
    void TearDown() override {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }

    // Everything a user reads on the modal window shown next; the window is then closed.
    QStringList textsOfNextModal(const std::function<void()>& show) {
        QStringList texts;
        // Queued before show() because a modal dialog blocks inside its own event loop. The zero
        // timer fires in that loop, while the dialog is up, and fills the list that is returned
        // after show() comes back.
        QTimer::singleShot(0, [&texts] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            // The title is added even when it is blank, so a list with no entries means that no
            // modal window was found, not that the window had no text.
            texts << modal->windowTitle();
            for (auto* button : modal->findChildren<QAbstractButton*>()) texts << button->text() << button->toolTip();
            for (auto* label : modal->findChildren<QLabel*>()) texts << label->text();
            for (auto* box : modal->findChildren<QComboBox*>())
                for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
            // Rejecting ends the modal loop; without it show() would not return and the test would
            // hang.
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        });
        show();
        return texts;
    }

    QTranslator* translator = nullptr;
};

TEST_F(GermanQtTextsTest, StandardButtonsSpeakGerman) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("x"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));
}

TEST_F(GermanQtTextsTest, NoDialogOfTheProgramShowsQtsEnglishTexts) {
    QtUserDialogs desktop;
    // The calls go through the interface because default arguments are taken from the static type:
    // message() gets four arguments here, and its fifth comes from the declaration in UserDialogs.
    UserDialogs& dialogs = desktop;
    const QStringList filters{ExecutableFilesFilter(), QStringLiteral("Batch Files (*.bat)"), QStringLiteral("All Files (*)")};
    const std::pair<const char*, std::function<void()>> walks[] = {
        {"Ok", [&] { dialogs.message(nullptr, QStringLiteral("Text"), MsgIcon::Information, MsgButtons::Ok); }},
        {"YesNo", [&] { dialogs.message(nullptr, QStringLiteral("Text"), MsgIcon::None, MsgButtons::YesNo); }},
        {"YesNoCancel", [&] { dialogs.message(nullptr, QStringLiteral("Text"), MsgIcon::Information, MsgButtons::YesNoCancel); }},
        {"YesNoDefaultNo", [&] { dialogs.message(nullptr, QStringLiteral("Text"), MsgIcon::Error, MsgButtons::YesNoDefaultNo); }},
        {"program chooser", [&] { dialogs.openFile(nullptr, S(ConfigText::ChooseExecutable), filters); }},
    };
    for (const auto& [name, show] : walks) {
        SCOPED_TRACE(name);
        const QStringList texts = textsOfNextModal(show);
        EXPECT_FALSE(texts.isEmpty()) << "no modal window appeared";
        // Whole entries are compared, so "Open" matches only a text that is exactly that, not a
        // longer one containing the word.
        for (const QString& text : texts) EXPECT_FALSE(kEnglishTexts.contains(text)) << text.toStdString();
    }
}

TEST_F(GermanQtTextsTest, QuestionsThatLoseSomethingDefaultToNein) {
    QtUserDialogs desktop;
    UserDialogs& dialogs = desktop;
    QString defaultText;
    // The click comes from inside the modal loop, so message() below returns the answer of
    // whichever button is the default. That checks the default by its effect as well as by its
    // caption.
    QTimer::singleShot(0, [&defaultText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (box->defaultButton()) defaultText = box->defaultButton()->text();
        box->defaultButton()->click();  // what Return does
    });
    EXPECT_EQ(dialogs.message(nullptr, S(ConfigText::DeleteLogFileQuestion), MsgIcon::Information, MsgButtons::YesNoDefaultNo), MsgAnswer::No);
    EXPECT_EQ(defaultText, QStringLiteral("&Nein"));
}

TEST(ExecutableFileFilterTest, TheFirstFilterShowsWhatAUserCanStartWhateverItsName) {
    QTemporaryDir dir;
    const auto make = [&dir](const char* name, mode_t mode) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // The stream is a temporary and closes at the end of this statement. The mode is set
        // afterwards, since a stream cannot choose one and the umask would alter it.
        std::ofstream(path.toStdString()) << "#!/bin/sh\n";
        ::chmod(path.toLocal8Bit().constData(), mode);
    };
    // Names and modes disagree on purpose: "sicherung" has no extension but is executable, while
    // "alt.exe" looks like a program but has no execute bit. Only the first may pass the filter.
    make("sicherung", 0755);
    make("notizen.txt", 0644);
    make("alt.exe", 0644);
    // A folder has to stay visible, or a user could not walk down to a program inside it.
    QDir(dir.path()).mkdir(QStringLiteral("unterordner"));

    QFileDialog dialog(nullptr, QStringLiteral("t"), dir.path());
    // A proxy model has an effect only in Qt's own dialog, so the native one is ruled out before
    // the filter is set.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* filter = new ExecutableFileFilter(&dialog);
    dialog.setProxyModel(filter);
    // The dialog makes its file system model the source of the proxy it is given, which is why the
    // filter has a source here without being handed one.
    auto* files = qobject_cast<QFileSystemModel*>(filter->sourceModel());
    ASSERT_NE(files, nullptr);
    const QModelIndex root = files->index(dir.path());
    // The model reads the folder on a thread of its own; under load that takes a while.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(root) >= 4; }, 60000)) << files->rowCount(root) << " rows";
    // The wait ends at four or more rows; this pins the number to exactly three files and one
    // folder, so the final count of the unfiltered view is meaningful.
    ASSERT_EQ(files->rowCount(root), 4);

    const auto shown = [&] {
        QStringList names;
        // The root is mapped anew on each call, since switching the filter can change the proxy's
        // indexes while the source index stays the same.
        const QModelIndex proxyRoot = filter->mapFromSource(root);
        for (int row = 0; row < filter->rowCount(proxyRoot); ++row) names << filter->index(row, 0, proxyRoot).data().toString();
        // Sorted so that the comparison does not depend on the order in which the model lists the
        // folder.
        names.sort();
        return names;
    };
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("sicherung"), QStringLiteral("unterordner")}));
    filter->setActive(false);  // "All Files (*)"
    EXPECT_EQ(shown().size(), 4);
}

}  // namespace
}  // namespace plandrel::testing
