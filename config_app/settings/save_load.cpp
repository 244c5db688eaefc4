#include "config_app/settings/save_load.h"

#include <functional>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "common/config_names.h"
#include "common/install_locations.h"
#include "common/config_reader.h"
#include "common/config_values.h"
#include "common/config_writer.h"
#include "common/password_cipher.h"
#include "common/string_table.h"
#include "common/xml_document.h"
#include "config_app/mail_page/mail_page.h"
#include "config_app/main_window/main_window.h"
#include "config_app/settings/own_pass_phrase.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/user_dialogs.h"
#include "config_app/settings/window_settings_model.h"
#include "resources/config_text.h"

namespace plandrel {

namespace names = config_names;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

void ShowLoadFailure(MainWindow& window, const std::string& reason) {
    window.dialogs().message(&window, ConfigStrings().qtext(ConfigText::ConfigFileNotLoaded) + Q(reason),
                             MsgIcon::Information, MsgButtons::Ok);
}

std::string InvalidValue(std::string_view element, const std::string& value) {
    return "Der Wert \"" + value + "\" im Element \"" + std::string(names::kAbsoluteFrontSettingsPath) + "/" +
           std::string(element) + "\" ist ungültig.";
}

// The front settings whose texts the window reads as numbers: the two switches (0 off,
// 1 on, any other number leaves the switch alone) and the kind position (-1 to 6).
// Reading stops at the first of them that is missing or no number.
struct FrontNumbers {
    std::optional<std::int32_t> tooltips;
    std::optional<std::int32_t> autoUpdate;
    std::optional<std::int32_t> taskType;
    bool lastWinRead = false;  // the element before them
    std::string stop;  // why reading stopped here; empty when all three were read
};

// A missing element: the reader's own error says which.
constexpr const char* kReaderReports = "-";

std::optional<std::int32_t> Number(const std::string& text) {
    if (auto number = ParseInt32(text)) return number;
    if (auto on = ParseSwitch(text)) return *on ? 1 : 0;
    return std::nullopt;
}

FrontNumbers ReadFrontNumbers(const xml::Document& doc) {
    FrontNumbers numbers;
    const xml::Node front = doc.selectSingleNode(names::kFrontSettingsPath);
    if (front.isNothing() || front.selectSingleNode(names::kLastWin).isNothing()) {
        numbers.stop = kReaderReports;
        return numbers;
    }
    numbers.lastWinRead = true;
    const std::pair<std::string_view, std::optional<std::int32_t>*> fields[] = {
        {names::kTooltips, &numbers.tooltips}, {names::kAutoUpd, &numbers.autoUpdate}, {names::kTaskType, &numbers.taskType}};
    for (const auto& [name, target] : fields) {
        const xml::Node node = front.selectSingleNode(name);
        if (node.isNothing()) {
            numbers.stop = kReaderReports;
            return numbers;
        }
        *target = Number(node.text());
        if (!*target) {
            numbers.stop = InvalidValue(name, node.text());
            return numbers;
        }
    }
    if (*numbers.taskType < -1 || *numbers.taskType > 6) numbers.stop = InvalidValue(names::kTaskType, std::to_string(*numbers.taskType));
    return numbers;
}

void ApplySwitch(std::optional<std::int32_t> value, const std::function<void(bool)>& set) {
    if (value == 0) set(false);
    if (value == 1) set(true);
}

// Applies the file to the window in the order of the load; false where reading stopped
// (`stop` then says why). Every control change runs the control's own reaction.
bool ApplyFront(MainWindow& window, const ConfigReadResult& read, const FrontNumbers& numbers, std::string& stop) {
    const ConfigFrontSettings& front = read.model.front;
    TaskPage& t = window.taskPage();
    const std::string why = numbers.stop == kReaderReports ? read.error : numbers.stop;
    if (!numbers.lastWinRead) {
        stop = why;
        return false;
    }
    window.state().LastWindow = Q(front.lastWin);
    ApplySwitch(numbers.tooltips, [&](bool on) { window.setToolTips(on); });
    ApplySwitch(numbers.autoUpdate, [&](bool on) { window.setAutoUpdate(on); });
    if (!numbers.taskType || !numbers.stop.empty()) {
        stop = numbers.stop.empty() ? read.error : why;
        return false;
    }
    t.cmbTaskType->setCurrentIndex(*numbers.taskType);

    t.optIntervall->setChecked(front.interval);
    t.optStartTime->setChecked(front.startTime);
    t.optStopTime->setChecked(front.stopTime);
    t.optAdvancedSettings->setChecked(front.advancedOptions);
    t.optWorkDays->setChecked(front.workDays);
    t.optWeekend->setChecked(front.weekEnd);
    t.optDaily->setChecked(front.daily);
    t.optCustom->setChecked(front.custom);
    // The day switches of the file count only for "Angepaßt"; a preset has set the boxes.
    if (t.optCustom->isChecked()) {
        const auto days = t.dayBoxes();
        for (std::size_t i = 0; i < days.size(); ++i) days[i]->setChecked(front.days[i]);
    }

    MailSettingsPage& m = window.mailPage();
    m.txtMailSubject->setText(Q(front.mailSubject));
    m.txtMailText->setPlainText(Q(front.mailText));
    return true;
}

void ApplyLists(MainWindow& window, const ConfigModel& model) {
    MailSettingsPage& m = window.mailPage();
    ConfigState& state = window.state();
    m.txtSender->setText(Q(model.sender));
    for (const ConfigMailServer& server : model.servers) {
        state.MailServers.push_back(EntryFromServer(server));
        m.lstServerList->addItem(Q(server.serverName));
    }
    for (const std::string& receiver : model.receivers) m.lstListOfRecievers->addItem(Q(receiver));
    state.Tasks.clear();
    for (const ConfigTask& task : model.tasks) {
        state.Tasks.push_back(EntryFromTask(task));
        window.taskPage().lstWatchTasks->addItem(Q(task.name));
    }
}

std::optional<PasswordCipher> CipherFor(MainWindow& window, std::string& error) {
    CipherSetup setup = PasswordCipherFor(ConfigDirectory(window.programDirectory()));
    if (!setup.cipher) error = setup.error;
    return std::move(setup.cipher);
}

}  // namespace

void LoadSettings(MainWindow& window) {
    xml::Document doc;
    if (!doc.load(ConfigDirectory(window.programDirectory()) / names::kFileName)) {
        ShowLoadFailure(window, doc.parseError().reason);
        return;
    }
    // A pass phrase file that cannot be used costs only the stored passwords; the tasks and
    // the rest are shown, and a save says again what is wrong with the file.
    std::string cipherError;
    const std::optional<PasswordCipher> cipher = CipherFor(window, cipherError);
    const ConfigReadResult read =
        cipher ? ReadConfigDocument(doc, *cipher) : ReadConfigDocumentWithoutCipher(doc, cipherError);
    std::string stop;
    if (!ApplyFront(window, read, ReadFrontNumbers(doc), stop)) {
        ShowLoadFailure(window, stop);
        return;
    }
    // What the reader got before a bad value is complete in the model (whole records only,
    // defaults after it), so the lists can be applied as they stand.
    ApplyLists(window, read.model);
    if (!read.complete) {
        ShowLoadFailure(window, read.error);
    } else if (!cipher) {
        ShowLoadFailure(window, cipherError);
    } else if (!read.passwordError.empty()) {
        // The server keeps an empty password; the user enters it again and saves.
        ShowLoadFailure(window, read.passwordError);
    }
}

bool SaveSettings(MainWindow& window) {
    std::string error;
    const ConfigModel model = ModelFromWindow(window);
    OwnPassPhrase ownPhrase(window.programDirectory(), model);
    std::optional<PasswordCipher> cipher = CipherFor(window, error);
    if (cipher) {
        const FileWriteResult written = SaveConfig(ConfigDirectory(window.programDirectory()) / names::kFileName, model, *cipher);
        ownPhrase.Settle(window, written.ok);
        if (written) return true;
        error = written.error;
    } else {
        ownPhrase.Settle(window, false);
    }
    window.dialogs().message(&window, Q(error), MsgIcon::Error, MsgButtons::Ok);
    return false;
}

}  // namespace plandrel
