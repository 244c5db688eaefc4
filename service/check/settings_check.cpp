/*
 * Turns one settings file into findings by running the service's own readers over it and mapping
 * each problem they report back to a line of the file. The file is loaded once into a Source, and
 * from it the task list and the mail settings are read one after the other, so an error in one
 * does not hide an error in the other. Tasks are examined for a reason they would never start once
 * the task list has loaded without error. A caller may also ask for the task list's first error
 * alone, and a finding becomes printable text in a separate last step.
 */
#include "service/check/settings_check.h"

#include <unistd.h>

#include <cstring>

#include "common/config_names.h"
#include "common/config_reader.h"
#include "common/string_table.h"
#include "common/trusted_files.h"
#include "common/xml_document.h"
#include "resources/service_text.h"
#include "service/check/never_runs.h"
#include "service/mail/mail_settings.h"
#include "service/schedule/config_document.h"
#include "service/schedule/mail_settings_reader.h"
#include "service/schedule/task_list_reader.h"

namespace plandrel {

namespace {

namespace names = config_names;
using Kind = SettingsFinding::Kind;

// The file's bytes, kept to tell the line of an element, and the document parsed from them.
struct Source {
    // Line numbers are found by looking up node offsets in these bytes, so they must stay the very
    // bytes `config` was parsed from.
    std::string bytes;
    ConfigDocument config;
};

std::string Text(ServiceText id, std::initializer_list<std::string_view> values) {
    return FillPlaceholders(ServiceStrings().text(id), values);
}

// Reads and parses `file`; why not, when it cannot be.
std::optional<SettingsFinding> Load(const std::filesystem::path& file, Source& source) {
    // A nonzero result is an errno value, hence strerror. Line and column 0 mark a finding about
    // the file as a whole.
    if (const int error = xml::ReadFileBytes(file, source.bytes))
        return SettingsFinding{Kind::Error, 0, 0, Text(ServiceText::CheckFileUnreadable, {std::strerror(error)})};
    source.config = ConfigDocument::Parse(file, source.bytes);
    if (source.config.loaded) return std::nullopt;
    // The parser knows its exact position, so this finding can carry a column; those made from
    // nodes have a line and column 0.
    const xml::ParseError& parse = source.config.document.parseError();
    return SettingsFinding{Kind::Error, parse.line, parse.column,
                           Text(ServiceText::CheckNotWellFormed, {parse.description})};
}

// `node` must belong to source.config.document: an offset from another document would point at an
// unrelated place in these bytes.
int LineOf(const Source& source, const xml::Node& node) {
    return xml::PositionIn(source.bytes, node.sourceOffset()).line;
}

// The element a reader's problem is about or, when it is missing, the nearest element
// around it that is there (its group, its task or server).
xml::Node ProblemNode(const xml::Document& doc, const ReadProblem& problem) {
    // Records count from 1 and list items from 0, so record 3 is item 2. With an empty list the
    // problem belongs to no record, and its element path is looked up from the document.
    const xml::Node record =
        problem.list.empty() ? xml::Node{} : doc.selectNodes(problem.list).item(problem.record - 1);
    // A record that is not there ends the search, because the element path is meant relative to it
    // and would find something else from the document.
    if (!problem.list.empty() && record.isNothing()) return {};
    std::string path = problem.element;
    // Cuts the last step off the path until something is found: "a/b/c" is tried, then "a/b", then
    // "a". With no slash left the path becomes empty and the loop ends. An absolute "/a" also ends
    // empty, since its slash is at position 0.
    while (!path.empty() && path != "/") {
        const xml::Node found = record.isNothing() ? doc.selectSingleNode(path) : record.selectSingleNode(path);
        if (!found.isNothing()) return found;
        const auto slash = path.rfind('/');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    // No part of the path exists, so the record itself is the place; without a record this is an
    // empty node.
    return record;
}

SettingsFinding ErrorAt(const Source& source, const xml::Node& node, std::string text) {
    return {Kind::Error, LineOf(source, node), 0, std::move(text)};
}

// Every task the loader would refuse, not only the first it stops at: each task element is
// read alone by the same strict rules (how a task reads does not depend on the others) and
// told under its own number and line.
std::vector<SettingsFinding> BadTasks(const Source& source) {
    std::vector<SettingsFinding> findings;
    const xml::NodeList tasks = source.config.document.selectNodes(names::kTaskPath);
    for (std::size_t i = 0; i < tasks.length(); ++i) {
        xml::Document alone;
        // The wrapper gives the single task the same parents it has in the file, so the reader
        // finds it by its usual path. A task whose copy does not parse adds no finding here; the
        // caller has the loader's own finding to fall back on.
        if (!alone.loadXML("<settings><task_list>" + tasks.item(i).xml() + "</task_list></settings>")) continue;
        const TaskElementsRead read = ReadTaskElements(alone, ReadPolicy::Strict);
        if (read.problems.empty()) continue;
        // One finding for each bad task: its first problem.
        ReadProblem problem = read.problems.front();
        // The reading alone cannot know the task's place in the file. The number is set before
        // text and line are made from it, so the task at i = 2 is told as record 3, and its node
        // is sought in the original document, whose offsets fit the bytes.
        problem.record = i + 1;
        findings.push_back(
            ErrorAt(source, ProblemNode(source.config.document, problem), TaskProblemError(problem).description));
    }
    return findings;
}

// The task list's problems as the service's loader finds them, every bad task told;
// `table` gets the tasks read.
std::vector<SettingsFinding> TaskListProblems(const Source& source, TaskTable& table) {
    const TaskListRead read = ReadTaskList(source.config, table);
    switch (read.status) {
    case TaskListStatus::Loaded: return {};
    case TaskListStatus::NoTasks: {
        // This status is given a problem made up for the missing task element, so that ProblemNode
        // climbs to the nearest parent present, such as a task list without tasks.
        ReadProblem noTask;
        noTask.element = std::string(names::kTaskPath);
        return {ErrorAt(source, ProblemNode(source.config.document, noTask), ServiceStrings().text(ServiceText::TaskListEmpty))};
    }
    case TaskListStatus::BadTask: {
        std::vector<SettingsFinding> bad = BadTasks(source);
        // The loader's own finding stands whatever the reading alone says.
        if (bad.empty()) bad.push_back(ErrorAt(source, ProblemNode(source.config.document, read.problem), read.error.description));
        return bad;
    }
    case TaskListStatus::FileUnreadable: break;  // parsed before
    }
    // The callers take an empty result as a loaded list, so a status that reaches this point must
    // still yield an error, here one without a line.
    return {SettingsFinding{Kind::Error, 0, 0, TaskListFailureMessage(read, source.config.file, {}, {})}};
}

std::optional<SettingsFinding> MailSettingsProblem(const Source& source, const std::filesystem::path& settingsDirectory) {
    MailSettings settings;
    const MailSettingsRead read = ReadMailSettings(source.config, settingsDirectory, settings);
    // The settings read are dropped; the status alone decides, and a status other than BadSettings
    // yields no finding.
    if (read.status != MailSettingsStatus::BadSettings) return std::nullopt;
    return ErrorAt(source, ProblemNode(source.config.document, read.problem), read.error.description);
}

}  // namespace

std::vector<SettingsFinding> CheckSettingsFile(const SettingsCheckInput& input) {
    std::vector<SettingsFinding> findings;
    if (input.checkTrust) {
        // The two accounts accepted are root (0) and the effective user of this process, so the
        // result can depend on who runs the check. A finding here does not end the check; the file
        // is still read.
        if (const auto untrusted = UntrustedSettingsFiles(input.settingsDirectory, {0, ::geteuid()}); !untrusted.empty())
            findings.push_back({Kind::Error, 0, 0, UntrustedFilesMessage(untrusted)});
    }
    Source source;
    // Without a parsed document there is nothing for the readers to work on, so this finding is
    // the last.
    if (auto unusable = Load(input.file, source)) {
        findings.push_back(std::move(*unusable));
        return findings;
    }
    TaskTable table;
    const std::vector<SettingsFinding> taskListProblems = TaskListProblems(source, table);
    findings.insert(findings.end(), taskListProblems.begin(), taskListProblems.end());
    if (auto mailProblem = MailSettingsProblem(source, input.settingsDirectory)) findings.push_back(std::move(*mailProblem));
    // The warnings below pair table entries with task elements by position, which needs a
    // completely loaded list.
    if (!taskListProblems.empty()) return findings;
    const xml::NodeList tasks = source.config.document.selectNodes(names::kTaskPath);
    // table[i] and tasks.item(i) must be the same task: the reason comes from the record, the line
    // from the element.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (auto reason = NeverRunsReason(table[i]))
            findings.push_back({Kind::Warning, LineOf(source, tasks.item(i)), 0, std::move(*reason)});
    }
    return findings;
}

std::optional<SettingsFinding> TaskListError(const std::filesystem::path& file) {
    Source source;
    if (auto unusable = Load(file, source)) return unusable;
    TaskTable table;
    const std::vector<SettingsFinding> problems = TaskListProblems(source, table);
    // Trust, mail settings and tasks that never start play no part here. Of several bad tasks the
    // first in the file is returned.
    if (problems.empty()) return std::nullopt;
    return problems.front();
}

std::string FindingLine(const std::filesystem::path& file, const SettingsFinding& finding) {
    const std::string path = file.string();
    const std::string line = std::to_string(finding.line);
    if (finding.kind == Kind::Warning) return Text(ServiceText::CheckWarningAtLine, {path, line, finding.text});
    if (finding.line == 0) return Text(ServiceText::CheckErrorInFile, {path, finding.text});
    if (finding.column == 0) return Text(ServiceText::CheckErrorAtLine, {path, line, finding.text});
    return Text(ServiceText::CheckErrorAtColumn, {path, line, std::to_string(finding.column), finding.text});
}

}  // namespace plandrel
