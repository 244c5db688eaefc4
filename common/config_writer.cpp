/*
 * Turns the configuration model into an XML tree, the tree into text and the text into a file. The
 * tree is filled in a fixed order: front settings, mail servers and receivers, then tasks. Records
 * that carry unread XML are put back as that XML instead of being built from their fields. The
 * file is touched only once the whole text exists, so a password that cannot be enciphered ends
 * the save before any writing.
 */
#include "common/config_writer.h"

#include <cstdlib>
#include <type_traits>
#include <variant>

#include "common/config_names.h"
#include "common/config_values.h"
#include "common/day_list.h"
#include "common/task_fields.h"

namespace plandrel {
namespace names = config_names;
namespace {

// Creates each element through the document and hangs it under the given parent in call order, so
// the order of calls is the order in the file. It holds only a reference: the document must
// outlive it.
class TreeBuilder {
public:
    TreeBuilder(xml::Document& doc) : doc_(doc) {}

    xml::Node element(xml::Node parent, std::string_view name) {
        return parent.appendChild(doc_.createElement(name));
    }
    void text(xml::Node parent, std::string_view name, std::string_view value) {
        element(parent, name).setText(value);
    }
    void number(xml::Node parent, std::string_view name, long long value) {
        text(parent, name, std::to_string(value));
    }
    void flag(xml::Node parent, std::string_view name, bool on) { text(parent, name, SwitchText(on)); }

    void timeGroup(xml::Node parent, std::string_view name, const TimeGroup& group) {
        const xml::Node node = element(parent, name);
        number(node, names::kSec, group.sec);
        number(node, names::kMin, group.min);
        number(node, names::kHour, group.hour);
    }

private:
    xml::Document& doc_;
};

void writeFront(TreeBuilder& b, xml::Node settings, const ConfigFrontSettings& front) {
    const xml::Node node = b.element(settings, names::kFrontSettings);
    b.text(node, names::kLastWin, front.lastWin);
    b.flag(node, names::kTooltips, front.tooltips);
    b.flag(node, names::kAutoUpd, front.autoUpdate);
    // The sign is dropped: a task type of -2 is written as "2".
    b.number(node, names::kTaskType, std::llabs(front.taskType));
    b.flag(node, names::kIntervalSwitch, front.interval);
    b.flag(node, names::kStartTime, front.startTime);
    b.flag(node, names::kStopTime, front.stopTime);
    b.flag(node, names::kAdvOpt, front.advancedOptions);
    b.flag(node, names::kWorkDays, front.workDays);
    b.flag(node, names::kWeekEnd, front.weekEnd);
    b.flag(node, names::kDaily, front.daily);
    b.flag(node, names::kCustom, front.custom);
    // The two arrays run in parallel: entry 0 of the days goes under name 0, so both must keep the
    // same day order.
    for (std::size_t day = 0; day < front.days.size(); ++day) b.flag(node, names::kWeekdays[day], front.days[day]);
    b.text(node, names::kMailSubject, front.mailSubject);
    b.text(node, names::kMailText, front.mailText);
}

// Empty when all passwords could be enciphered, else the reason.
std::string writeSmtp(TreeBuilder& b, xml::Node settings, const ConfigModel& model,
                      const PasswordCipher& cipher) {
    const xml::Node smtp = b.element(settings, names::kSmtp);
    const xml::Node servers = b.element(smtp, names::kServers);
    b.text(servers, names::kSender, model.sender);
    for (const ConfigMailServer& server : model.servers) {
        // The kept XML takes the record's place in the list, and its other fields are ignored.
        // Building it from those fields would replace what could not be read with defaults.
        if (server.unread) {
            servers.appendXml(server.unread->xml);
            continue;
        }
        const xml::Node node = b.element(servers, names::kServer);
        b.text(node, names::kServerName, server.serverName);
        b.flag(node, names::kAuthentify, server.authentify);
        // Without authentication the cipher is not called, so such a server cannot fail the save.
        // A user or password still in the model is not written.
        if (!server.authentify) continue;
        const Result<std::string> stored = EncryptPassword(cipher, server.password);
        // Leaves the tree half built; BuildConfigDocument then returns the failure and drops the
        // document.
        if (!stored) return stored.error();
        const xml::Node login = b.element(node, names::kLogin);
        b.text(login, names::kUsr, server.user);
        b.text(login, names::kPwd, stored.value());
    }
    const xml::Node receivers = b.element(smtp, names::kReceivers);
    for (const std::string& receiver : model.receivers) b.text(receivers, names::kReceiver, receiver);
    return {};
}

// The field's member pointer selects the value, and its type picks the written form at compile
// time. A member type without a branch here stops the build at the static_assert.
void writeTaskField(TreeBuilder& b, xml::Node node, const TaskField& field, const ConfigTask& task) {
    std::visit(
        [&](auto member) {
            const auto& value = task.*member;
            using T = std::decay_t<decltype(value)>;
            // An optional field is left out when it equals the value of a default-constructed
            // ConfigTask, so changing a default there also changes which elements are written.
            // Fields not marked optional are written even at their default.
            if (field.optional && value == ConfigTask{}.*member) return;
            if constexpr (std::is_same_v<T, std::string>) {
                b.text(node, field.element, value);
            } else if constexpr (std::is_same_v<T, bool>) {
                b.flag(node, field.element, value);
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                b.number(node, field.element, value);
            } else if constexpr (std::is_same_v<T, TimeGroup>) {
                b.timeGroup(node, field.element, value);
            } else {
                static_assert(std::is_same_v<T, DayList>);
                b.text(node, field.element, EncodeDayList(value));
            }
        },
        field.member);
}

void writeTasks(TreeBuilder& b, xml::Node settings, const std::vector<ConfigTask>& tasks) {
    const xml::Node list = b.element(settings, names::kTaskList);
    for (const ConfigTask& task : tasks) {
        if (task.unread) {
            list.appendXml(task.unread->xml);
            continue;
        }
        const xml::Node node = b.element(list, names::kTask);
        // The order of kTaskFields is the order of the elements within a task.
        for (const TaskField& field : kTaskFields) writeTaskField(b, node, field, task);
    }
}

}  // namespace

Result<xml::Document> BuildConfigDocument(const ConfigModel& model, const PasswordCipher& cipher) {
    xml::Document doc;
    TreeBuilder builder(doc);
    const xml::Node settings = doc.appendChild(doc.createElement(names::kSettings));
    writeFront(builder, settings, model.front);
    if (std::string error = writeSmtp(builder, settings, model, cipher); !error.empty()) {
        return Result<xml::Document>::failure(std::move(error));
    }
    writeTasks(builder, settings, model.tasks);
    // The tree moves into the result; the builder still refers to the local document and must not
    // be used after this.
    return Result<xml::Document>::success(std::move(doc));
}

std::optional<std::string> RenderConfig(const ConfigModel& model, const PasswordCipher& cipher,
                                        std::string* error) {
    const Result<xml::Document> built = BuildConfigDocument(model, cipher);
    if (!built) {
        // The caller may pass null when the reason does not matter; on success the string is left
        // as it was.
        if (error) *error = built.error();
        return std::nullopt;
    }
    return built.value().xml(xml::Layout::Readable);
}

Result<> SaveConfig(const std::filesystem::path& file, const ConfigModel& model, const PasswordCipher& cipher) {
    std::string error;
    // Rendered completely in memory first, so a failure here returns before the file is opened.
    const auto text = RenderConfig(model, cipher, &error);
    if (!text) return Result<>::failure(error);
    // It holds the stored passwords: a new file is for its owner alone.
    return WriteFileAtomically(file, *text, 0600);
}

}  // namespace plandrel
