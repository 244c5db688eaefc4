#include "config_app/settings/save_load.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "common/config_names.h"
#include "common/config_reader.h"
#include "common/config_values.h"
#include "common/config_writer.h"
#include "common/install_locations.h"
#include "common/password_cipher.h"
#include "common/string_table.h"
#include "common/xml_document.h"
#include "config_app/mail_page/mail_page.h"
#include "config_app/main_window/main_window.h"
#include "config_app/settings/config_backup.h"
#include "config_app/settings/load_problem_lines.h"
#include "config_app/settings/own_pass_phrase.h"
#include "config_app/settings/save_check_question.h"
#include "config_app/settings/settings_model.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/user_dialogs.h"
#include "resources/config_text.h"

namespace plandrel {

namespace names = config_names;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

void ShowLoadFailure(MainWindow& window, const std::string& reason) {
    window.dialogs().message(&window, ConfigStrings().qtext(ConfigText::ConfigFileNotLoaded) + Q(reason),
                             MsgIcon::Information, MsgButtons::Ok);
}

std::string FrontPath(std::string_view element) {
    return std::string(names::kAbsoluteFrontSettingsPath) + "/" + std::string(element);
}

// A menu switch of the file as the window takes it: 0 off, 1 on, any other number leaves
// the switch alone (where the reader counts every number but 0 as on); nothing when the
// element is missing or no number, which the reader has reported already.
std::optional<bool> MenuSwitch(const xml::Document& doc, std::string_view element) {
    ReadProblem reported;
    const std::optional<std::string> text = ReadElementText(doc, FrontPath(element), reported);
    if (!text) return std::nullopt;
    std::optional<std::int32_t> number = ParseInt32(*text);
    if (!number) {
        const std::optional<bool> on = ParseSwitch(*text);
        if (!on) return std::nullopt;
        number = *on ? 1 : 0;
    }
    if (*number != 0 && *number != 1) return std::nullopt;
    return *number == 1;
}

// Applies the front settings to the window. Every control change runs the control's own
// reaction and reaches the settings model through the pages' bindings.
void ApplyFront(MainWindow& window, const ConfigFrontSettings& front, const xml::Document& doc) {
    TaskPage& t = window.taskPage();
    window.state().LastWindow = Q(front.lastWin);
    if (const auto on = MenuSwitch(doc, names::kTooltips)) window.setToolTips(*on);
    if (const auto on = MenuSwitch(doc, names::kAutoUpd)) window.setAutoUpdate(*on);
    t.cmbTaskType->setCurrentIndex(front.taskType);
    t.optIntervall->setChecked(front.interval);
    t.optStartTime->setChecked(front.startTime);
    t.optStopTime->setChecked(front.stopTime);
    t.optAdvancedSettings->setChecked(front.advancedOptions);
    t.optWorkDays->setChecked(front.workDays);
    t.optWeekend->setChecked(front.weekEnd);
    t.optDaily->setChecked(front.daily);
    t.optCustom->setChecked(front.custom);
    // The day switches of the file count only for "Angepaßt"; a preset has set the boxes.
    if (window.settings().front().custom) {
        const auto days = t.dayBoxes();
        for (std::size_t i = 0; i < days.size(); ++i) days[i]->setChecked(front.days[i]);
    }

    MailSettingsPage& m = window.mailPage();
    m.txtMailSubject->setText(Q(front.mailSubject));
    m.txtMailText->setPlainText(Q(front.mailText));
}

void ApplyLists(MainWindow& window, const ConfigModel& model) {
    SettingsModel& settings = window.settings();
    window.mailPage().txtSender->setText(Q(model.sender));
    settings.servers().setRecords(model.servers);
    settings.setReceivers(model.receivers);
    settings.tasks().setRecords(model.tasks);
}

std::optional<PasswordCipher> CipherFor(MainWindow& window, std::string& error) {
    Result<PasswordCipher> setup = PasswordCipherFor(ConfigDirectory(window.programDirectory()));
    if (!setup) {
        error = setup.error();
        return std::nullopt;
    }
    return std::move(setup).value();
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
    std::vector<std::string> problems = read.problems;

    ConfigFrontSettings front = read.model.front;
    if (front.taskType < -1 || front.taskType > 6) {
        problems.push_back(DescribeProblem(
            {ReadFault::Invalid, FrontPath(names::kTaskType), std::to_string(front.taskType), {}, 0}));
        front.taskType = ConfigFrontSettings{}.taskType;
    }
    ApplyFront(window, front, doc);
    ApplyLists(window, read.model);

    if (!cipher) {
        problems.push_back(cipherError);
    } else if (!read.passwordError.empty()) {
        // The server keeps an empty password; the user enters it again and saves.
        problems.push_back(read.passwordError);
    }
    if (problems.empty()) return;
    std::string all;
    for (const std::string& problem : JoinMissingWindowElements(std::move(problems)))
        all += (all.empty() ? "" : "\n") + problem;
    ShowLoadFailure(window, all);
}

bool SaveSettings(MainWindow& window) {
    std::string error;
    const ConfigModel model = window.settings().toConfig();
    OwnPassPhrase ownPhrase(window.programDirectory(), model);
    std::optional<PasswordCipher> cipher = CipherFor(window, error);
    const std::optional<std::string> bytes = cipher ? RenderConfig(model, *cipher, &error) : std::nullopt;
    if (bytes) {
        if (!ServiceTakesOrUserInsists(window, *bytes)) {
            ownPhrase.Settle(window, false);
            return false;
        }
        const std::filesystem::path file = ConfigDirectory(window.programDirectory()) / names::kFileName;
        Result<> written = window.originalBackup().keepBefore(file);
        // The same model gives the same bytes: the file gets what was checked.
        if (written) written = SaveConfig(file, model, *cipher);
        ownPhrase.Settle(window, written.ok());
        if (written) return true;
        error = written.error();
    } else {
        ownPhrase.Settle(window, false);
    }
    window.dialogs().message(&window, Q(error), MsgIcon::Error, MsgButtons::Ok);
    return false;
}

}  // namespace plandrel
