/*
 * Gives picture-only buttons a spoken name and description taken from the string table.
 * NameImageButtons walks a fixed table of object names, looks each button up in the window and
 * passes it to Name. The browse button is handled apart because its words depend on the selected
 * task kind: it is named once at the start and again whenever the combo box changes. The account
 * window's picker takes its words from the tip table instead.
 */
#include "config_app/hover_tips/accessible_names.h"

#include <optional>

#include <QComboBox>

#include "common/string_table.h"
#include "config_app/hover_tips/tip_table.h"
#include "config_app/hover_tips/tip_text.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/image_button.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

// `control` is the widget's object name, not a caption: findChild() searches by it, so it must
// match exactly.
struct ButtonWords {
    const char* control;
    ConfigText name;                        // the caption beside the button or its description line
    std::optional<ConfigText> description;  // its balloon text; none: the name says it all
};

constexpr ButtonWords kMainWindowButtons[] = {
    {"ImgBtnStartService", ConfigText::StartService, std::nullopt},
    {"ImgBtnStopService", ConfigText::StopService, std::nullopt},
    {"ImgBtnSave", ConfigText::SaveChanges, std::nullopt},
    {"picMagnifier", ConfigText::LogViewerButton, ConfigText::SwitchToLogViewer},
    {"Image6", ConfigText::LogEventsHeading, ConfigText::LastLogEntry},
    {"btnRemoveTask", ConfigText::AddTask, std::nullopt},
    {"btnAddTask", ConfigText::EditTask, std::nullopt},
    {"imgbtnEdit", ConfigText::RemoveTask, std::nullopt},
    {"imgbtnDelLog", ConfigText::DeleteLogFile, std::nullopt},
    {"imgbtnRefreshLog", ConfigText::RefreshLog, std::nullopt},
    {"ImgBtnAddServer", ConfigText::AddServer, std::nullopt},
    {"ImgBtnRemoveServer", ConfigText::RemoveServer, std::nullopt},
    {"ImgBtnAdd", ConfigText::AddReceiver, std::nullopt},
    {"ImgBtnRemove", ConfigText::RemoveReceiver, std::nullopt},
    {"ImgBtnInsertDir", ConfigText::InsertTaskName, std::nullopt},
};

// A balloon text as one line: its line breaks were made for the balloon's width.
QString OneLine(ConfigText id) { return TrimBlanks(LoadTipText(id)).simplified(); }

// A null button is passed over, so a table entry without a matching widget does no harm. Without a
// description id an empty text is written, which clears any earlier one. OneLine turns "a\r\nb"
// into "a b".
void Name(QWidget* button, ConfigText nameId, std::optional<ConfigText> descriptionId) {
    if (!button) return;
    button->setAccessibleName(ConfigStrings().qtext(nameId).trimmed());
    button->setAccessibleDescription(descriptionId ? OneLine(*descriptionId) : QString());
}

void NameBrowseButton(TaskPage& page) {
    const std::optional<TipIds> tip = MainWindowTip(QStringLiteral("imgBtnBrowse"), page.cmbTaskType->currentIndex());
    // A kind without a balloon has the button disabled; it keeps the program chooser's words.
    const TipIds words = tip.value_or(TipIds{ConfigText::PathLabel, ConfigText::BrowseExecutablesTip});
    // Here the balloon's text becomes the name and its title the description, the reverse of the
    // account window's picker.
    page.imgBtnBrowse->setAccessibleName(OneLine(words.text));
    page.imgBtnBrowse->setAccessibleDescription(ConfigStrings().qtext(words.title).trimmed());
}

}  // namespace

void NameImageButtons(MainWindow& window) {
    for (const ButtonWords& words : kMainWindowButtons)
        Name(window.findChild<ImageButton*>(QString::fromLatin1(words.control)), words.name, words.description);
    TaskPage& page = window.taskPage();
    NameBrowseButton(page);
    // The signal reports changes only, hence the direct call before it. With the window as context
    // object, the connection ends when the window is destroyed.
    QObject::connect(page.cmbTaskType, &QComboBox::currentIndexChanged, &window, [&page] { NameBrowseButton(page); });
}

void NameAccountWindowButtons(QWidget& window) {
    const std::optional<TipIds> tip = ServiceAccountTip(QStringLiteral("imgBtnBrowse"));
    Name(window.findChild<ImageButton*>(QStringLiteral("imgBtnBrowse")), tip->title, tip->text);
}

}  // namespace plandrel
