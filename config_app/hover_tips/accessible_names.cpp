#include "config_app/hover_tips/accessible_names.h"

#include <QComboBox>

#include "common/string_table.h"
#include "config_app/hover_tips/tip_table.h"
#include "config_app/hover_tips/tip_text.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/image_button.h"

namespace plandrel {

namespace {

struct ButtonWords {
    const char* control;
    int name;         // the caption beside the button or its description line
    int description;  // its balloon text; 0: the name says it all
};

// strings(config): 102 103 104 106 162 163 172 173 184 185 195 218 302 304 342 345 346
constexpr ButtonWords kMainWindowButtons[] = {
    {"ImgBtnStartService", 103, 0}, {"ImgBtnStopService", 104, 0}, {"ImgBtnSave", 102, 0},
    {"picMagnifier", 195, 304},     {"Image6", 106, 302},           {"btnRemoveTask", 162, 0},
    {"btnAddTask", 163, 0},         {"imgbtnEdit", 218, 0},         {"imgbtnDelLog", 345, 0},
    {"imgbtnRefreshLog", 346, 0},   {"ImgBtnAddServer", 172, 0},    {"ImgBtnRemoveServer", 173, 0},
    {"ImgBtnAdd", 184, 0},          {"ImgBtnRemove", 185, 0},       {"ImgBtnInsertDir", 342, 0},
};

// A balloon text as one line: its line breaks were made for the balloon's width.
QString OneLine(int id) { return TrimBlanks(LoadTipText(id)).simplified(); }

void Name(QWidget* button, int nameId, int descriptionId) {
    if (!button) return;
    button->setAccessibleName(ConfigStrings().qtext(nameId).trimmed());
    button->setAccessibleDescription(descriptionId ? OneLine(descriptionId) : QString());
}

void NameBrowseButton(TaskPage& page) {
    const std::optional<TipIds> tip = MainWindowTip(QStringLiteral("imgBtnBrowse"), page.cmbTaskType->currentIndex());
    // A kind without a balloon has the button disabled; it keeps the program chooser's words.
    // strings(config): 115 313
    const TipIds words = tip.value_or(TipIds{115, 313});
    page.imgBtnBrowse->setAccessibleName(OneLine(words.text));
    page.imgBtnBrowse->setAccessibleDescription(ConfigStrings().qtext(words.title).trimmed());
}

}  // namespace

void NameImageButtons(MainWindow& window) {
    for (const ButtonWords& words : kMainWindowButtons)
        Name(window.findChild<ImageButton*>(QString::fromLatin1(words.control)), words.name, words.description);
    TaskPage& page = window.taskPage();
    NameBrowseButton(page);
    QObject::connect(page.cmbTaskType, &QComboBox::currentIndexChanged, &window, [&page] { NameBrowseButton(page); });
}

void NameAccountWindowButtons(QWidget& window) {
    const std::optional<TipIds> tip = ServiceAccountTip(QStringLiteral("imgBtnBrowse"));
    Name(window.findChild<ImageButton*>(QStringLiteral("imgBtnBrowse")), tip->title, tip->text);
}

}  // namespace plandrel
