#include "platform/process/posix_program_launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <QTimer>

#include "platform/process/argument_split.h"

namespace plandrel {

DocumentStartCode DocumentStartCodeForErrno(int error) {
    switch (error) {
    case ENOENT: return StartFileNotFound;
    case ENOTDIR: return StartPathNotFound;
    case EACCES:
    case EPERM: return StartAccessDenied;
    case ENOMEM: return StartOutOfMemory;
    case ENOEXEC: return StartBadExecutable;
    case ETXTBSY: return StartSharingViolation;
    default: return StartUnknownError;
    }
}

namespace {

ProgramStartResult FailedWithErrno(int error) {
    char buffer[200] = {};
    // GNU strerror_r may return a static text instead of filling the buffer.
    return ProgramNotStarted(DocumentStartCodeForErrno(error), strerror_r(error, buffer, sizeof buffer));
}

template <class T>
ProgramStartResult NotStarted(const Result<T>& failed) {
    return ProgramNotStarted(static_cast<DocumentStartCode>(failed.code()), failed.error());
}

// A missing file is "file not found" only when its folder exists; otherwise the path
// itself is wrong.
DocumentStartCode MissingFileCode(const std::filesystem::path& file) {
    struct stat parent {};
    const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    // For a missing /a/b/c.txt the code is 2 when /a/b is a folder and 3 when it is not there or
    // is a plain file.
    if (::stat(folder.c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) return StartPathNotFound;
    return StartFileNotFound;
}

}  // namespace

PosixProgramLauncher::PosixProgramLauncher(std::string searchPath) : searchPath_(std::move(searchPath)) {}

PosixProgramLauncher::~PosixProgramLauncher() {
    helper_.reset();
    ReapExited();
}

std::string PosixProgramLauncher::findInPath(const std::string& name) const {
    std::size_t begin = 0;
    // The last entry has no colon behind it. For /usr/bin:/bin, 13 characters long, begin goes 0,
    // 9, 14, and 14 ends the loop.
    while (begin <= searchPath_.size()) {
        auto end = searchPath_.find(':', begin);
        if (end == std::string::npos) end = searchPath_.size();
        const std::string folder = searchPath_.substr(begin, end - begin);
        begin = end + 1;
        if (folder.empty()) continue;  // an empty entry would mean the current directory
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        // Folders usually carry the execute bit too, so the regular-file test is needed besides
        // access().
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

Result<PosixProgramLauncher::Prepared> PosixProgramLauncher::prepare(const ProgramStart& start) const {
    using Outcome = Result<Prepared>;
    const auto failed = [](const ProgramStartResult& result) { return Outcome::failure(result.code(), result.error()); };
    std::vector<std::string> arguments;
    if (start.parameters) {
        auto split = SplitArguments(*start.parameters);
        if (!split) return Outcome::failure(StartUnknownError);
        arguments = std::move(*split);
    }
    if (start.file.empty()) return failed(FailedWithErrno(ENOENT));

    std::filesystem::path file;
    if (start.file.find('/') == std::string::npos) {
        // A bare name is a program on the search path, as in a shell.
        file = findInPath(start.file);
        if (file.empty()) return failed(FailedWithErrno(ENOENT));
    } else {
        file = std::filesystem::path(start.file);
        if (file.is_relative()) file = start.workingDirectory / file;
    }

    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        const int error = errno;
        const ProgramStartResult notStarted = FailedWithErrno(error);
        if (error == ENOENT) return Outcome::failure(MissingFileCode(file), notStarted.error());
        return failed(notStarted);
    }

    Prepared prepared;
    prepared.plan.workingDirectory = start.workingDirectory.string();
    prepared.plan.visible = start.visible;
    prepared.plan.capture = start.captureOutput;
    if (S_ISREG(info.st_mode) && ::access(file.c_str(), X_OK) == 0) {
        prepared.plan.executable = file.string();
        prepared.plan.argv.reserve(arguments.size() + 1);
        prepared.plan.argv.push_back(file.string());
        prepared.plan.argv.insert(prepared.plan.argv.end(), std::make_move_iterator(arguments.begin()),
                                  std::make_move_iterator(arguments.end()));
        return Outcome::success(std::move(prepared));
    }
    // A document (or a folder): the desktop's opener decides what shows it.
    const std::string opener = findInPath("xdg-open");
    if (opener.empty()) return Outcome::failure(StartNoAssociation);
    prepared.plan.executable = opener;
    prepared.plan.argv = {opener, file.string()};
    prepared.throughOpener = true;
    return Outcome::success(std::move(prepared));
}

ProgramStartResult PosixProgramLauncher::Launch(const ProgramStart& start) {
    // No reaping here: how a program ended is collected only by CollectExited().
    const Result<Prepared> prepared = prepare(start);
    if (!prepared.ok()) return NotStarted(prepared);
    return spawnHere(prepared.value());
}

ProgramStartResult PosixProgramLauncher::spawnHere(const Prepared& prepared) {
    // Built anew each time: the environment of this process may have changed.
    const ChildEnvironment environment;
    return adopt(here_.spawn(prepared.plan, environment), prepared.throughOpener);
}

ProgramStartResult PosixProgramLauncher::adopt(const SpawnedChild& child, bool throughOpener) {
    if (child.pid > 0 && child.error != 0) {
        // The exec failed and the child has ended with it.
        int status = 0;
        while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (!child.ok()) return FailedWithErrno(child.error ? child.error : EAGAIN);
    children_.push_back(child.pid);
    ProgramStartResult started = ProgramStarted(child.pid, child.output);
    started.value().throughOpener = throughOpener;
    return started;
}

void PosixProgramLauncher::LaunchThen(const ProgramStart& start, StartDone done) {
    Result<Prepared> prepared = prepare(start);
    if (!prepared.ok()) {
        waiting_.push_back({std::move(done), NotStarted(prepared), std::nullopt});
    } else if (toHelper()) {
        waiting_.push_back({std::move(done), std::nullopt, std::move(prepared.value())});
        ++atHelper_;
        helper_->send(waiting_.back().atHelper->plan);
        return;
    } else {
        waiting_.push_back({std::move(done), spawnHere(prepared.value()), std::nullopt});
    }
    handOut();
}

bool PosixProgramLauncher::toHelper() {
    if (!HasHelper()) return false;
    if (!loneStartsHere_ || !waiting_.empty() || startedHereThisTurn_) return true;
    startedHereThisTurn_ = true;
    QTimer::singleShot(0, helper_.get(), [this] { startedHereThisTurn_ = false; });
    return false;
}

void PosixProgramLauncher::UseHelper(HelperProcess helper, std::function<void()> answered, std::function<void()> gone) {
    if (helper.socket < 0) return;
    answered_ = std::move(answered);
    gone_ = std::move(gone);
    helper_ = std::make_unique<SpawnHelper>(
        helper, [this](const SpawnedChild& child) { helperReplied(child); },
        [this](std::size_t unanswered) { helperEnded(unanswered); });
}

void PosixProgramLauncher::helperReplied(const SpawnedChild& child) {
    const auto first = std::find_if(waiting_.begin(), waiting_.end(), [](const Waiting& entry) { return entry.atHelper.has_value(); });
    if (first == waiting_.end()) {
        if (child.output >= 0) ::close(child.output);
        return;
    }
    first->result = adopt(child, first->atHelper->throughOpener);
    first->atHelper.reset();
    --atHelper_;
    handOut();
    if (answered_ && !answeredPosted_) {
        answeredPosted_ = true;
        QTimer::singleShot(0, helper_.get(), [this] {
            answeredPosted_ = false;
            answered_();
        });
    }
}

void PosixProgramLauncher::helperEnded(std::size_t unanswered) {
    // Those the helper had may have started; the others start here, in their order.
    for (Waiting& entry : waiting_) {
        if (!entry.atHelper) continue;
        entry.result = unanswered > 0 ? FailedWithErrno(EPIPE) : spawnHere(*entry.atHelper);
        if (unanswered > 0) --unanswered;
        entry.atHelper.reset();
    }
    atHelper_ = 0;
    if (gone_) gone_();
    handOut();
}

void PosixProgramLauncher::Settle(std::chrono::milliseconds limit) {
    if (!helper_) return;
    helper_->settle(limit);
    // Whatever the loop does after this, nothing more reaches the helper.
    helper_.reset();
    std::erase_if(waiting_, [](const Waiting& entry) { return entry.atHelper.has_value(); });
    atHelper_ = 0;
    handOut();
}

void PosixProgramLauncher::handOut() {
    if (handingOut_) return;  // a result handed out started another: the loop below takes it
    handingOut_ = true;
    while (!waiting_.empty() && waiting_.front().result) {
        Waiting entry = std::move(waiting_.front());
        waiting_.pop_front();
        entry.done(std::move(*entry.result));
    }
    handingOut_ = false;
}

std::vector<ChildExit> PosixProgramLauncher::CollectExited() {
    std::vector<ChildExit> exited;
    // Ended children are looked at without reaping them, and ours taken one by one: a call
    // costs a few system calls per program that ended, not one per program still running
    // (a thousand of them after a burst of starts).
    while (!children_.empty()) {
        siginfo_t ended{};
        if (::waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            break;  // no children at all: the look at each one below says which are gone
        }
        if (ended.si_pid == 0) return exited;  // none has ended
        const auto ours = std::find(children_.begin(), children_.end(), ended.si_pid);
        // A child of another part of the program (ssh) is left to it: ours are asked for
        // one by one then.
        if (ours == children_.end()) {
            // Most likely one the helper has started and not yet told of: collected once
            // it has (answered_).
            if (atHelper_ > 0) return exited;
            break;
        }
        int status = 0;
        if (::waitpid(ended.si_pid, &status, WNOHANG) == ended.si_pid) exited.push_back({ended.si_pid, status});
        children_.erase(ours);
    }
    std::erase_if(children_, [&exited](pid_t pid) {
        int status = 0;
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid) exited.push_back({pid, status});
        return result == pid || (result < 0 && errno == ECHILD);
    });
    return exited;
}

std::size_t PosixProgramLauncher::ReapExited() {
    // The exit details are discarded here, and a later CollectExited() cannot bring them back.
    CollectExited();
    return children_.size();
}

}  // namespace plandrel
