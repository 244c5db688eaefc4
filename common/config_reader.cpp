#include "common/config_reader.h"

#include <algorithm>
#include <type_traits>

#include "common/config_names.h"
#include "common/config_stream.h"
#include "common/config_values.h"
#include "common/day_list.h"
#include "common/shared_text.h"
#include "common/string_table.h"
#include "common/task_fields.h"

namespace plandrel {
namespace names = config_names;
namespace {

std::string joined(std::string_view group, std::string_view part) { return std::string(group) + "/" + std::string(part); }

// The number counts from 1, as positions in XPath do, so the result can be used to find the
// element: "/settings/task_list/task" and 3 give "/settings/task_list/task[3]".
std::string indexed(std::string_view path, std::size_t number) {
    return std::string(path) + "[" + std::to_string(number) + "]";
}

// A value the conversion refused is out of range when it is a plain whole number (it only
// did not fit), otherwise it is no value at all.
bool isWholeNumber(std::string_view text) {
    // Blanks around the number and one leading sign are allowed: " +70000 " counts as a whole
    // number, while "12a", a lone "-" and a text of blanks do not.
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    if (first == std::string_view::npos) return false;
    text = text.substr(first, last - first + 1);
    if (text.front() == '-' || text.front() == '+') text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Serves both a node and a whole document, as both offer selectSingleNode. When the element is
// missing, the fault and path in `problem` are replaced but its list and record are kept, so a
// caller that filled these in beforehand still knows which record it was.
template <class From>
std::optional<std::string> textOf(const From& from, std::string_view path, ReadProblem& problem) {
    const xml::Node found = from.selectSingleNode(path);
    if (found.isNothing()) {
        problem = {ReadFault::Missing, std::string(path), {}, problem.list, problem.record};
        return std::nullopt;
    }
    return found.text();
}

// The elements of a record as the XML tree holds them.
class NodeTexts {
public:
    explicit NodeTexts(xml::Node node) : node_(node) {}
    std::optional<std::string> text(std::string_view path) const {
        const xml::Node found = node_.selectSingleNode(path);
        if (found.isNothing()) return std::nullopt;
        return found.text();
    }
    bool has(std::string_view path) const { return !node_.selectSingleNode(path).isNothing(); }

private:
    xml::Node node_;
};

// Reads the elements of one record (a <task>, a <server>) in order; the first problem is
// kept and every read after it does nothing. `Texts` gives an element's text by its path
// below the record: the XML tree (NodeTexts) or the texts kept while the file streamed by
// (TaskElementTexts); both follow the same rules from here on.
template <class Texts>
class RecordReader {
public:
    RecordReader(const Texts& texts, std::string_view list, std::size_t number) : texts_(texts) {
        problem_.list = list;
        problem_.record = number;
    }

    const std::optional<ReadProblem>& problem() const { return failed_; }
    // A later problem is dropped, so the one reported is the first in reading order.
    void fail(ReadProblem problem) {
        if (!failed_) failed_ = std::move(problem);
    }

    std::optional<std::string> text(std::string_view path) {
        if (failed_) return std::nullopt;
        auto value = texts_.text(path);
        if (!value) fail({ReadFault::Missing, std::string(path), {}, problem_.list, problem_.record});
        return value;
    }

    // The field is written only after a successful parse, so a refused value leaves what it held
    // before. For a 16-bit field "70000" is reported as OutOfRange and "abc" as Invalid; a whole
    // number that a switch parser refuses also counts as OutOfRange.
    template <typename T>
    void convert(std::string_view path, std::optional<T> (*parse)(std::string_view), T& field) {
        const auto value = text(path);
        if (!value) return;
        if (const auto parsed = parse(*value)) {
            field = *parsed;
        } else {
            fail({isWholeNumber(*value) ? ReadFault::OutOfRange : ReadFault::Invalid, std::string(path), *value,
                  problem_.list, problem_.record});
        }
    }

    // Strict decodes by the parts between commas, Tolerant by position, so the same text may be
    // judged differently under the two policies.
    void days(std::string_view path, ReadPolicy policy, DayList& field) {
        const auto value = text(path);
        if (!value) return;
        const auto parsed =
            policy == ReadPolicy::Strict ? DecodeDayListByParts(*value) : DecodeDayListByPosition(*value);
        if (parsed) {
            field = *parsed;
        } else {
            // Seven commas separate eight parts, one more than a week has days. The tolerant
            // policy reports Invalid for such a text when it is refused.
            const bool tooMany = policy == ReadPolicy::Strict && std::count(value->begin(), value->end(), ',') >= 7;
            fail({tooMany ? ReadFault::TooManyDays : ReadFault::Invalid, std::string(path), *value, problem_.list,
                  problem_.record});
        }
    }

    bool has(std::string_view path) const { return texts_.has(path); }
    std::size_t number() const { return problem_.record; }

private:
    const Texts& texts_;
    ReadProblem problem_;  // carries the list and the record number
    // Empty as long as all reads so far have succeeded.
    std::optional<ReadProblem> failed_;
};

template <class Texts>
void readTaskField(RecordReader<Texts>& r, const TaskField& field, ReadPolicy policy, ConfigTask& task) {
    if (field.optional && !r.has(field.element)) return;
    std::visit(
        [&](auto member) {
            auto& target = task.*member;
            using T = std::decay_t<decltype(target)>;
            if constexpr (std::is_same_v<T, std::string>) {
                if (auto value = r.text(field.element)) target = std::move(*value);
            } else if constexpr (std::is_same_v<T, bool>) {
                r.convert(field.element, ParseSwitch, target);
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                r.convert(field.element, ParseInt32, target);
            } else if constexpr (std::is_same_v<T, TimeGroup>) {
                r.convert(joined(field.element, names::kSec), ParseInt16, target.sec);
                r.convert(joined(field.element, names::kMin), ParseInt16, target.min);
                r.convert(joined(field.element, names::kHour), ParseInt16, target.hour);
            } else {
                static_assert(std::is_same_v<T, DayList>);
                r.days(field.element, policy, target);
            }
        },
        field.member);
}

// A record that could not be read, as the tolerant policy keeps it: its XML, and its name
// when that element is there, which still tells the user which record it is.
template <class Record>
Record keptVerbatim(const xml::Node& node, const ReadProblem& problem, std::string_view nameElement,
                    std::string Record::*name) {
    // Starts from a fresh record instead of the half-filled one, since a record with `unread` set
    // is written back from its XML alone and its other fields are to be empty. The name is the one
    // exception.
    Record record;
    record.unread = UnreadRecord{node.xml(), DescribeProblem(problem)};
    if (const xml::Node label = node.selectSingleNode(nameElement); !label.isNothing()) record.*name = label.text();
    return record;
}

}  // namespace

// For single elements outside the record lists. The list and record already in `problem` are left
// as the caller set them.
std::optional<std::string> ReadElementText(const xml::Node& from, std::string_view path, ReadProblem& problem) {
    return textOf(from, path, problem);
}

std::optional<std::string> ReadElementText(const xml::Document& from, std::string_view path, ReadProblem& problem) {
    return textOf(from, path, problem);
}

TaskElementsRead ReadTaskElements(const xml::Document& doc, ReadPolicy policy) {
    TaskElementsRead result;
    const xml::NodeList nodes = doc.selectNodes(names::kTaskPath);
    for (std::size_t i = 0; i < nodes.length(); ++i) {
        const xml::Node node = nodes.item(i);
        const NodeTexts texts(node);
        RecordReader reader(texts, names::kTaskPath, i + 1);
        ConfigTask task;
        for (const TaskField& field : kTaskFields) readTaskField(reader, field, policy, task);
        if (!reader.problem()) {
            result.tasks.push_back(std::move(task));
            continue;
        }
        result.problems.push_back(*reader.problem());
        if (policy == ReadPolicy::Strict) {
            result.tasks.push_back(std::move(task));
            break;
        }
        result.tasks.push_back(keptVerbatim(node, *reader.problem(), names::kName, &ConfigTask::name));
    }
    return result;
}

std::optional<TaskElementsRead> StreamTaskElements(const std::filesystem::path& file, std::string& rest) {
    TaskElementsRead result;
    bool stopped = false;
    StreamedConfig streamed = StreamConfigFile(file, [&](const TaskElementTexts& texts) {
        // Past the first problem the stream only goes on to see the file well-formed.
        if (stopped) return;
        RecordReader reader(texts, names::kTaskPath, result.tasks.size() + 1);
        ConfigTask task;
        for (const TaskField& field : kTaskFields) readTaskField(reader, field, ReadPolicy::Strict, task);
        result.tasks.push_back(std::move(task));
        if (reader.problem()) {
            result.problems.push_back(*reader.problem());
            stopped = true;
        }
    });
    if (!streamed.streamed) return std::nullopt;
    rest = std::move(streamed.rest);
    return result;
}

TaskSalvage SalvageTaskElement(const xml::Node& node) {
    TaskSalvage result;
    const NodeTexts texts(node);
    for (const TaskField& field : kTaskFields) {
        RecordReader reader(texts, {}, 0);
        readTaskField(reader, field, ReadPolicy::Tolerant, result.task);
        if (reader.problem()) result.problems.push_back(*reader.problem());
    }
    return result;
}

ServerElementsRead ReadServerElements(const xml::Document& doc, ReadPolicy policy, const Decipher& decipher) {
    ServerElementsRead result;
    const xml::NodeList nodes = doc.selectNodes(names::kServerPath);
    for (std::size_t i = 0; i < nodes.length(); ++i) {
        const xml::Node node = nodes.item(i);
        const NodeTexts texts(node);
        RecordReader r(texts, names::kServerPath, i + 1);
        ConfigMailServer server;
        if (auto name = r.text(names::kServerName)) server.serverName = std::move(*name);
        r.convert(names::kAuthentify, ParseSwitch, server.authentify);
        std::optional<ReadProblem> passwordProblem;
        if (server.authentify) {
            auto user = r.text(names::kLoginUsrPath);
            auto stored = r.text(names::kLoginPwdPath);
            if (user && stored) {
                server.user = std::move(*user);
                Result<std::string> plain = decipher(*stored);
                if (plain) {
                    server.password = std::move(plain).value();
                } else {
                    passwordProblem = ReadProblem{ReadFault::Password, std::string(names::kLoginPwdPath),
                                                  plain.error(), names::kServerPath, r.number()};
                }
            }
        }
        if (r.problem()) {
            result.problems.push_back(*r.problem());
            if (policy == ReadPolicy::Strict) break;
            result.servers.push_back(keptVerbatim(node, *r.problem(), names::kServerName, &ConfigMailServer::serverName));
            continue;
        }
        if (passwordProblem) {
            result.problems.push_back(*passwordProblem);
            if (policy == ReadPolicy::Strict) break;
        }
        result.servers.push_back(std::move(server));
    }
    return result;
}

namespace {

// Wording for the load report: it names the element without its list and record number, and shows
// the value in full.
std::string ReportProblem(const ReadProblem& problem) {
    const auto text = [&](SharedText id, std::initializer_list<std::string_view> values) {
        return FillPlaceholders(SharedStrings().text(id), values);
    };
    switch (problem.fault) {
    case ReadFault::Missing: return text(SharedText::ReportElementMissing, {problem.element});
    case ReadFault::OutOfRange: return text(SharedText::ReportValueOutOfRange, {problem.value, problem.element});
    case ReadFault::TooManyDays: return text(SharedText::ReportTooManyDays, {problem.value});
    case ReadFault::Password: return text(SharedText::ReportPasswordUnreadable, {problem.element, problem.value});
    // Leaves the switch for the common return below, which also gives the function a result for a
    // value outside the enum.
    case ReadFault::Invalid: break;
    }
    return text(SharedText::ReportValueInvalid, {problem.value, problem.element});
}

}  // namespace

std::string DescribeProblem(const ReadProblem& problem, ProblemWording wording) {
    if (wording == ProblemWording::LoadReport) return ReportProblem(problem);
    // A bad minute in the third task gives "/settings/task_list/task[3]/interval/min"; a setting
    // outside the lists has no list name and shows its own path.
    const std::string path =
        problem.list.empty() ? problem.element : indexed(problem.list, problem.record) + "/" + problem.element;
    constexpr std::size_t kLongest = 60;
    // A value of 60 bytes is shown whole; one of 61 is cut to its first 60 and gets "..." at the
    // end.
    const std::string shown =
        problem.value.size() <= kLongest ? problem.value : problem.value.substr(0, kLongest) + "...";
    switch (problem.fault) {
    case ReadFault::Missing: return FillPlaceholders(SharedStrings().text(SharedText::ElementMissing), {path});
    // For this fault the value is already a reason in words, so it is neither shortened nor put
    // into the text for invalid values.
    case ReadFault::Password: return path + ": " + problem.value;
    case ReadFault::Invalid:
    case ReadFault::OutOfRange:
    case ReadFault::TooManyDays: break;
    }
    return FillPlaceholders(SharedStrings().text(SharedText::ValueInvalid), {shown, path});
}


namespace {

// Reads settings elements (not records) tolerantly: a missing or bad one keeps the value
// the model starts with, and its problem is listed.
class SettingsReader {
public:
    // Keeps references only: the document and the problem list must outlive the reader.
    SettingsReader(const xml::Document& doc, std::vector<ReadProblem>& problems) : doc_(doc), problems_(problems) {}

    // `base` is the element the paths are below; false (with one problem) when it is missing.
    bool enter(std::string_view base) {
        // Replaces the base of an earlier call, so one reader can serve several groups in turn.
        // Reads are meant to follow only when this returns true.
        base_ = doc_.selectSingleNode(base);
        basePath_ = std::string(base);
        if (!base_.isNothing()) return true;
        problems_.push_back({ReadFault::Missing, basePath_, {}, {}, 0});
        return false;
    }

    void text(std::string_view name, std::string& field) {
        if (auto found = value(name)) field = std::move(*found);
    }

    template <typename T>
    void convert(std::string_view name, std::optional<T> (*parse)(std::string_view), T& field) {
        const auto found = value(name);
        if (!found) return;
        if (const auto parsed = parse(*found)) {
            field = *parsed;
        } else {
            // All refused values are listed as Invalid here, without telling numbers out of range
            // apart as RecordReader does.
            problems_.push_back({ReadFault::Invalid, joined(basePath_, name), *found, {}, 0});
        }
    }

private:
    // The text of `name` below the base; nothing, with its problem listed, when it is missing.
    std::optional<std::string> value(std::string_view name) {
        const xml::Node node = base_.selectSingleNode(name);
        if (node.isNothing()) {
            problems_.push_back({ReadFault::Missing, joined(basePath_, name), {}, {}, 0});
            return std::nullopt;
        }
        return node.text();
    }

    const xml::Document& doc_;
    std::vector<ReadProblem>& problems_;
    xml::Node base_;
    std::string basePath_;
};

void readFront(SettingsReader& r, ConfigFrontSettings& front) {
    // A missing group gives one problem instead of one for each setting in it, and the defaults of
    // ConfigFrontSettings stay.
    if (!r.enter(names::kAbsoluteFrontSettingsPath)) return;
    r.text(names::kLastWin, front.lastWin);
    r.convert(names::kTooltips, ParseSwitch, front.tooltips);
    r.convert(names::kAutoUpd, ParseSwitch, front.autoUpdate);
    r.convert(names::kTaskType, ParseInt32, front.taskType);
    r.convert(names::kIntervalSwitch, ParseSwitch, front.interval);
    r.convert(names::kStartTime, ParseSwitch, front.startTime);
    r.convert(names::kStopTime, ParseSwitch, front.stopTime);
    r.convert(names::kAdvOpt, ParseSwitch, front.advancedOptions);
    r.convert(names::kWorkDays, ParseSwitch, front.workDays);
    r.convert(names::kWeekEnd, ParseSwitch, front.weekEnd);
    r.convert(names::kDaily, ParseSwitch, front.daily);
    r.convert(names::kCustom, ParseSwitch, front.custom);
    // Relies on kWeekdays and the day list having the same order, Monday first, and the same
    // length of seven.
    for (std::size_t day = 0; day < front.days.size(); ++day) r.convert(names::kWeekdays[day], ParseSwitch, front.days[day]);
    r.text(names::kMailSubject, front.mailSubject);
    r.text(names::kMailText, front.mailText);
}

// The problems are listed in the order of reading: front settings, sender, servers, tasks.
ConfigReadResult readDocument(const xml::Document& doc, const Decipher& decipher) {
    ConfigReadResult result;
    result.loaded = true;
    std::vector<ReadProblem> problems;
    SettingsReader settings(doc, problems);
    readFront(settings, result.model.front);
    if (settings.enter(names::kServersPath)) settings.text(names::kSender, result.model.sender);

    ServerElementsRead servers = ReadServerElements(doc, ReadPolicy::Tolerant, decipher);
    result.model.servers = std::move(servers.servers);
    for (const ReadProblem& problem : servers.problems) {
        // An unreadable password is not counted among the problems, so it does not clear
        // `complete`. Only the first one is described, in passwordError.
        if (problem.fault != ReadFault::Password) {
            problems.push_back(problem);
        } else if (result.passwordError.empty()) {
            result.passwordError = DescribeProblem(problem);
        }
    }
    // A file without receivers gives an empty list and no problem.
    for (const xml::Node receiver : doc.selectNodes(names::kReceiverPath)) result.model.receivers.push_back(receiver.text());

    TaskElementsRead tasks = ReadTaskElements(doc, ReadPolicy::Tolerant);
    result.model.tasks = std::move(tasks.tasks);
    problems.insert(problems.end(), tasks.problems.begin(), tasks.problems.end());

    for (const ReadProblem& problem : problems) result.problems.push_back(DescribeProblem(problem));
    // The line break goes before each line but the first, so two problems give two lines with no
    // break at the end.
    for (const std::string& line : result.problems) result.error += (result.error.empty() ? "" : "\n") + line;
    result.complete = result.problems.empty();
    return result;
}

}  // namespace

ConfigReadResult ReadConfigDocument(const xml::Document& doc, const PasswordCipher& cipher) {
    return readDocument(doc, [&cipher](std::string_view stored) { return DecryptPassword(cipher, stored); });
}

// For a caller that has no cipher: each server with a full login ends up with an empty password,
// and `reason` appears in passwordError. Everything else is read as usual.
ConfigReadResult ReadConfigDocumentWithoutCipher(const xml::Document& doc, const std::string& reason) {
    return readDocument(doc, [&reason](std::string_view) { return Result<std::string>::failure(reason); });
}

ConfigReadResult ReadConfig(const std::filesystem::path& file, const PasswordCipher& cipher) {
    xml::Document doc;
    if (!doc.load(file)) {
        // Nothing of the model is filled and `loaded` is not set here; the parser's reason is the
        // only message.
        ConfigReadResult result;
        result.error = doc.parseError().reason;
        return result;
    }
    return ReadConfigDocument(doc, cipher);
}

}  // namespace plandrel
