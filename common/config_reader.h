#pragma once
// The one reader of config.xml, for both programs, with two policies:
//
// Strict (the service): the first missing element or value that does not convert ends the
// reading of the part asked for; what was read before stays.
//
// Tolerant (quenrow): reading goes on past every problem, so that nothing readable is lost.
// A missing or bad settings element gets the value a fresh installation writes; a task or
// server that cannot be read is kept as its XML (ConfigTask::unread) and written back
// unchanged. Every problem is listed.
//
// The two programs also read a day list differently: the service splits it at the commas,
// quenrow takes the characters at fixed positions (see day_list.h).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_model.h"
#include "common/password_cipher.h"
#include "common/xml_document.h"

namespace plandrel {

enum class ReadPolicy { Strict, Tolerant };

enum class ReadFault {
    Missing,      // the element is not there
    Invalid,      // its text is no value of the element's kind
    OutOfRange,   // a whole number too large or small for the element
    TooManyDays,  // a day list with more than seven parts
    Password,     // the stored password cannot be deciphered (value: the cipher's reason)
};

struct ReadProblem {
    ReadFault fault = ReadFault::Missing;
    std::string element;  // path below the record ("interval/sec"), or from the root for settings
    std::string value;    // the text found, or the cipher's reason
    std::string_view list;   // the path of the task or server list; empty for settings elements
    std::size_t record = 0;  // number (from 1) of the task or server in its list
};

struct TaskElementsRead {
    // Strict: up to and including the first task with a problem (as far as it was read).
    // Tolerant: every task, those with a problem kept verbatim.
    TaskTable tasks;
    std::vector<ReadProblem> problems;  // at most one per task
};
TaskElementsRead ReadTaskElements(const xml::Document& doc, ReadPolicy policy);

// The task list read by the strict policy while config.xml streams by (config_stream.h);
// `rest` gets the file without its task elements. Nothing when the file has to be read as
// a whole tree instead (ReadTaskElements).
std::optional<TaskElementsRead> StreamTaskElements(const std::filesystem::path& file, std::string& rest);

// One task element read for its repair: every element is read on its own, so each that
// can be read is filled and each that cannot keeps its default and has its problem listed
// (the element below the task; a time group counts as one).
struct TaskSalvage {
    ConfigTask task;
    std::vector<ReadProblem> problems;
};
TaskSalvage SalvageTaskElement(const xml::Node& task);

// Deciphers one stored password, or says why it cannot.
using Decipher = std::function<Result<std::string>(std::string_view stored)>;

struct ServerElementsRead {
    // Strict: the servers before the first problem. Tolerant: every server, those with a
    // problem kept verbatim; an undecipherable password leaves the server readable with an
    // empty password.
    std::vector<ConfigMailServer> servers;
    std::vector<ReadProblem> problems;
};
ServerElementsRead ReadServerElements(const xml::Document& doc, ReadPolicy policy, const Decipher& decipher);

// The text of the element at `path` below `from`, or the problem.
std::optional<std::string> ReadElementText(const xml::Node& from, std::string_view path, ReadProblem& problem);
std::optional<std::string> ReadElementText(const xml::Document& from, std::string_view path, ReadProblem& problem);

// Who is told of a problem. Dialog: quenrow's sentence, the element's path from the root
// ("Das Element \"/settings/...\" fehlt."). LoadReport: the service's description in its load
// report, the element below its record; the caller names the record (InTask, InServer), and
// for a password `element` is the server's name.
enum class ProblemWording { Dialog, LoadReport };
std::string DescribeProblem(const ReadProblem& problem, ProblemWording wording = ProblemWording::Dialog);

struct ConfigReadResult {
    ConfigModel model;      // defaults and empty lists where nothing was read
    bool loaded = false;    // the file exists and is well-formed XML
    bool complete = false;  // every element was read
    // When !loaded: the parser's reason. Else every problem (DescribeProblem), one a line.
    std::string error;
    std::vector<std::string> problems;
    std::string passwordError;  // the first password that could not be deciphered, if any
    explicit operator bool() const { return complete; }
};

// The whole file, tolerantly, in the order front settings, sender, servers, receivers, tasks.
ConfigReadResult ReadConfig(const std::filesystem::path& file, const PasswordCipher& cipher);
ConfigReadResult ReadConfigDocument(const xml::Document& doc, const PasswordCipher& cipher);
// For a pass phrase that cannot be used: everything is read, and every stored password
// fails with `reason` (passwordError names the first).
ConfigReadResult ReadConfigDocumentWithoutCipher(const xml::Document& doc, const std::string& reason);

}  // namespace plandrel
