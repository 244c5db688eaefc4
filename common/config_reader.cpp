#include "common/config_reader.h"

#include <functional>
#include <string_view>

#include <optional>

#include "common/config_names.h"
#include "common/config_values.h"
#include "common/day_list.h"

namespace plandrel {
namespace names = config_names;
namespace {

// Ends the reading; carries the description the config program shows after message 139.
struct ReadStop {
    std::string description;
};

std::string shown(std::string_view value) {
    constexpr std::size_t kLongest = 60;
    return value.size() <= kLongest ? std::string(value) : std::string(value.substr(0, kLongest)) + "...";
}

// One element whose children are read, with the path used in error texts.
class Reader {
public:
    Reader(xml::Node node, std::string path) : node_(node), path_(std::move(path)) {}

    static Reader required(xml::Node node, std::string path) {
        if (node.isNothing()) throw ReadStop{"Das Element \"" + path + "\" fehlt."};
        return Reader(node, std::move(path));
    }

    Reader child(std::string_view name) const {
        return required(node_.selectSingleNode(name), childPath(name));
    }
    std::string text(std::string_view name) const { return child(name).node_.text(); }
    std::string childPath(std::string_view name) const { return path_ + "/" + std::string(name); }

    template <typename Parse>
    auto convert(std::string_view name, Parse parse) const {
        const std::string value = text(name);
        const auto result = parse(value);
        if (!result) {
            throw ReadStop{"Der Wert \"" + shown(value) + "\" im Element \"" + childPath(name) + "\" ist ungültig."};
        }
        return *result;
    }

    bool flag(std::string_view name) const { return convert(name, ParseSwitch); }
    // A switch that older files do not have: missing means off.
    bool optionalFlag(std::string_view name) const {
        return !node_.selectSingleNode(name).isNothing() && flag(name);
    }
    std::int32_t int32(std::string_view name) const { return convert(name, ParseInt32); }
    std::int16_t int16(std::string_view name) const { return convert(name, ParseInt16); }

    TimeGroup timeGroup(std::string_view name) const {
        const Reader group = child(name);
        TimeGroup result;
        result.sec = group.int16(names::kSec);
        result.min = group.int16(names::kMin);
        result.hour = group.int16(names::kHour);
        return result;
    }

    DayList days(std::string_view name) const { return convert(name, DecodeDayListByPosition); }

private:
    xml::Node node_;
    std::string path_;
};

std::string indexed(std::string_view path, std::size_t index) {
    return std::string(path) + "[" + std::to_string(index + 1) + "]";
}

void readFront(const xml::Document& doc, ConfigFrontSettings& front) {
    const Reader r = Reader::required(doc.selectSingleNode(names::kFrontSettingsPath),
                                      std::string(names::kAbsoluteFrontSettingsPath));
    front.lastWin = r.text(names::kLastWin);
    front.tooltips = r.flag(names::kTooltips);
    front.autoUpdate = r.flag(names::kAutoUpd);
    front.taskType = r.int32(names::kTaskType);
    front.interval = r.flag(names::kIntervalSwitch);
    front.startTime = r.flag(names::kStartTime);
    front.stopTime = r.flag(names::kStopTime);
    front.advancedOptions = r.flag(names::kAdvOpt);
    front.workDays = r.flag(names::kWorkDays);
    front.weekEnd = r.flag(names::kWeekEnd);
    front.daily = r.flag(names::kDaily);
    front.custom = r.flag(names::kCustom);
    for (std::size_t day = 0; day < front.days.size(); ++day) front.days[day] = r.flag(names::kWeekdays[day]);
    front.mailSubject = r.text(names::kMailSubject);
    front.mailText = r.text(names::kMailText);
}

// Deciphers one stored password; the reason when it cannot.
using Decipher = std::function<CipherResult(std::string_view stored)>;

void readSmtp(const xml::Document& doc, const Decipher& decipher, ConfigModel& model,
              std::string& passwordError) {
    const Reader servers = Reader::required(doc.selectSingleNode(names::kServersPath), std::string(names::kServersPath));
    model.sender = servers.text(names::kSender);

    const xml::NodeList serverNodes = doc.selectNodes(names::kServerPath);
    for (std::size_t i = 0; i < serverNodes.length(); ++i) {
        const Reader r(serverNodes.item(i), indexed(names::kServerPath, i));
        ConfigMailServer server;
        server.serverName = r.text(names::kServerName);
        server.authentify = r.flag(names::kAuthentify);
        if (server.authentify) {
            server.user = r.text(names::kLoginUsrPath);
            const CipherResult plain = decipher(r.text(names::kLoginPwdPath));
            if (plain) {
                server.password = plain.text;
            } else if (passwordError.empty()) {
                passwordError = r.childPath(names::kLoginPwdPath) + ": " + plain.error;
            }
        }
        model.servers.push_back(std::move(server));
    }

    for (const xml::Node receiver : doc.selectNodes(names::kReceiverPath)) model.receivers.push_back(receiver.text());
}

void readTasks(const xml::Document& doc, ConfigModel& model) {
    const xml::NodeList taskNodes = doc.selectNodes(names::kTaskPath);
    for (std::size_t i = 0; i < taskNodes.length(); ++i) {
        const Reader r(taskNodes.item(i), indexed(names::kTaskPath, i));
        ConfigTask task;
        task.name = r.text(names::kName);
        task.exe = r.text(names::kExe);
        task.param = r.text(names::kParam);
        task.visible = r.flag(names::kVisible);
        task.type = r.int32(names::kType);
        task.flag = r.int32(names::kFlag);
        task.interval = r.timeGroup(names::kInterval);
        task.start = r.timeGroup(names::kStart);
        task.stop = r.timeGroup(names::kStop);
        task.days = r.days(names::kDay);
        task.noOverlap = r.optionalFlag(names::kNoOverlap);
        task.catchUp = r.optionalFlag(names::kCatchUp);
        model.tasks.push_back(std::move(task));
    }
}

ConfigReadResult readDocument(const xml::Document& doc, const Decipher& decipher) {
    ConfigReadResult result;
    result.loaded = true;
    try {
        readFront(doc, result.model.front);
        readSmtp(doc, decipher, result.model, result.passwordError);
        readTasks(doc, result.model);
        result.complete = true;
    } catch (const ReadStop& stop) {
        result.error = stop.description;
    } catch (const xml::Error& error) {
        result.error = error.what();
    }
    return result;
}

}  // namespace

ConfigReadResult ReadConfigDocument(const xml::Document& doc, const PasswordCipher& cipher) {
    return readDocument(doc, [&cipher](std::string_view stored) { return DecryptPassword(cipher, stored); });
}

ConfigReadResult ReadConfigDocumentWithoutCipher(const xml::Document& doc, const std::string& reason) {
    return readDocument(doc, [&reason](std::string_view) { return CipherResult{false, {}, reason}; });
}

ConfigReadResult ReadConfig(const std::filesystem::path& file, const PasswordCipher& cipher) {
    xml::Document doc;
    if (!doc.load(file)) {
        ConfigReadResult result;
        result.error = doc.parseError().reason;
        return result;
    }
    return ReadConfigDocument(doc, cipher);
}

}  // namespace plandrel
