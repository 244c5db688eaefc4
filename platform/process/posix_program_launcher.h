#pragma once
// ProgramLauncher on Linux: no shell, the program in a session of its own so that our
// stop signal never reaches it, stdin on /dev/null, our other descriptors closed (see
// program_spawn.h). A file that exists but is not executable is a document and goes to
// the desktop's opener, xdg-open. LaunchThen() hands the start to the spawn helper when
// there is one (spawn_server.h), so that the service's thread goes on meanwhile; the
// checks before it (the file, its rights, the arguments) are made here all the same.
// Started programs are reaped by CollectExited(), which the service calls whenever a
// child exits, so none of them stays a zombie; it hands back how each one ended.

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/child_exit.h"
#include "platform/process/program_launcher.h"
#include "platform/process/program_spawn.h"
#include "platform/process/spawn_helper.h"

namespace plandrel {

// errno of a failed start -> document-start code.
DocumentStartCode DocumentStartCodeForErrno(int error);

class PosixProgramLauncher final : public ProgramLauncher {
public:
    // `searchPath` is where bare program names and the document opener are looked up
    // (the service passes its own PATH).
    explicit PosixProgramLauncher(std::string searchPath);
    ~PosixProgramLauncher() override;
    PosixProgramLauncher(const PosixProgramLauncher&) = delete;
    PosixProgramLauncher& operator=(const PosixProgramLauncher&) = delete;

    // Starts in this process, at once.
    ProgramStartResult Launch(const ProgramStart& start) override;
    // Through the helper when there is one; its results come on the event loop.
    void LaunchThen(const ProgramStart& start, StartDone done) override;

    // Starts go through `helper` from now on (nothing changes when it has no socket).
    // `answered` is called after results of the helper were handed out: their programs
    // may have ended before their pids were known here, so exits are worth collecting.
    // `gone` is told once the helper has ended; starts are made here from then on.
    void UseHelper(HelperProcess helper, std::function<void()> answered, std::function<void()> gone = {});
    bool HasHelper() const { return helper_ && helper_->alive(); }
    // A lone start (nothing waits for the helper, none made here yet in this turn of the
    // event loop) is made here at once, without the hand-over to the helper: what a task
    // due on its second waits for. The rest of a burst goes to the helper.
    void MakeLoneStartsHere(bool here) { loneStartsHere_ = here; }
    // Hands out the result of every start the helper has been given, waiting at most
    // `limit`, and ends the helper (the service stops); starts it has not been given are
    // dropped, later ones are made here.
    void Settle(std::chrono::milliseconds limit);

    // Reaps every started program that has exited and says how each one ended.
    std::vector<ChildExit> CollectExited();
    // Reaps as above; returns how many are still running.
    std::size_t ReapExited();
    const std::vector<pid_t>& running() const { return children_; }

private:
    struct Prepared {
        SpawnPlan plan;
        bool throughOpener = false;
    };
    // A start whose result has not been handed out yet.
    struct Waiting {
        StartDone done;
        std::optional<ProgramStartResult> result;
        std::optional<Prepared> atHelper;  // given to the helper, no reply yet
    };

    std::string findInPath(const std::string& name) const;
    Result<Prepared> prepare(const ProgramStart& start) const;
    ProgramStartResult spawnHere(const Prepared& prepared);
    // Takes a started child on (or reaps one whose exec failed).
    ProgramStartResult adopt(const SpawnedChild& child, bool throughOpener);
    void helperReplied(const SpawnedChild& child);
    void helperEnded(std::size_t unanswered);
    void handOut();
    // Whether this start goes to the helper.
    bool toHelper();

    std::string searchPath_;
    std::vector<pid_t> children_;
    ProgramSpawn here_{SpawnSite::ThisProcess};
    std::unique_ptr<SpawnHelper> helper_;
    std::function<void()> answered_;
    std::function<void()> gone_;
    std::deque<Waiting> waiting_;
    std::size_t atHelper_ = 0;  // entries of waiting_ given to the helper
    bool handingOut_ = false;
    bool loneStartsHere_ = false;
    bool startedHereThisTurn_ = false;
    bool answeredPosted_ = false;
};

}  // namespace plandrel
