/*
 * Runs the service program on a temporary copy of the settings and turns its exit code and error
 * output into findings. The exit code alone decides whether there is a refusal; the output only
 * supplies the details. Output lines are matched by the path of the copy, which is therefore both
 * the program's argument and the parser's prefix.
 */
#include "config_app/settings/service_check.h"

#include <cctype>

#include <QDir>
#include <QProcess>
#include <QTemporaryFile>

namespace plandrel {

namespace {

constexpr const char* kServiceProgram = "zorbex";
constexpr int kCheckTimeoutMs = 30000;  // the check reads one file; far more than it needs

}  // namespace

std::optional<ServiceFinding> ParseFindingLine(const std::string& line, const std::string& checkedFile) {
    const std::string prefix = checkedFile + ":";
    if (line.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::size_t at = prefix.size();
    ServiceFinding finding;
    const auto number = [&]() {
        int value = 0;
        const std::size_t begin = at;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) value = value * 10 + (line[at++] - '0');
        // Digits count as a place only when a colon follows directly; the position is left on that
        // colon for the caller to step over.
        return at > begin && at < line.size() && line[at] == ':' ? std::optional<int>(value) : std::nullopt;
    };
    if (const std::optional<int> lineNumber = number()) {
        finding.line = *lineNumber;
        ++at;
        const std::size_t afterLine = at;
        if (number()) {
            ++at;  // the column
        } else {
            // Digits without a colon belong to the text: in "12:5 tasks" the 5 has been passed
            // over already, so the position goes back to it.
            at = afterLine;
        }
    }
    while (at < line.size() && line[at] == ' ') ++at;
    finding.text = line.substr(at);
    return finding;
}

std::optional<std::vector<ServiceFinding>> ServiceRefusal(const std::filesystem::path& programDirectory,
                                                         const std::string& bytes) {
    const std::filesystem::path program = programDirectory / kServiceProgram;
    std::error_code error;
    if (!std::filesystem::is_regular_file(program, error)) return std::nullopt;

    // Only the owner reads the copy: it holds the enciphered passwords.
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/quenrow-check-XXXXXX.xml"));
    // The flush matters because another process reads the file; a short write would have it judge
    // incomplete settings.
    if (!copy.open() || copy.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !copy.flush())
        return std::nullopt;
    const std::string checkedFile = copy.fileName().toStdString();
    // Closing keeps the file on disk; it is removed when the object goes out of scope, after the
    // check has ended.
    copy.close();

    QProcess check;
    check.start(QString::fromStdString(program.string()), {QStringLiteral("--check"), copy.fileName()});
    // Also false when the program could not be started, so that case ends here too.
    if (!check.waitForFinished(kCheckTimeoutMs)) {
        check.kill();
        check.waitForFinished(kCheckTimeoutMs);
        return std::nullopt;
    }
    constexpr int kRefused = 1;
    // Code 1 from a normal exit is the sole refusal; a crash or another code counts as no answer.
    if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != kRefused) return std::nullopt;

    std::vector<ServiceFinding> findings;
    for (const QByteArray& line : check.readAllStandardError().split('\n')) {
        if (auto finding = ParseFindingLine(line.toStdString(), checkedFile)) findings.push_back(std::move(*finding));
    }
    return findings;
}

}  // namespace plandrel
