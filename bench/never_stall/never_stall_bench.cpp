// Budgets of a service that never stalls, measured on the real zorbex in one run; each
// prints its figures and their ratio to the budget (below 1 = within); exits 1 over one.
//
//   cadence: a one-second task beside a never-greeting SMTP server, a hanging ssh and a
//            task failing every 3 s; every gap within 1 s +- 0.5 s. The window is
//            PLANDREL_CADENCE_SECONDS (default 20 s; the full check is 60).
//   stop:    SIGTERM to exit with 20 alert mails queued for a server that never greets;
//            budget 1 s.
//   lateness: start-time tasks, one per second, against their wall-clock second; p99
//            budget 20 ms. PLANDREL_LATENESS_STARTS starts (default 20; the full check 60).
//   lookups: CPU per dispatched run with 100,000 tasks against 1 task; budget 1.2x.

#include <benchmark/benchmark.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/budget_main.h"
#include "common/clock.h"
#include "service/dispatch/task_dispatcher.h"
#include "service/schedule/task_index.h"
#include "service/dispatch/unavailable_task_actions.h"
#include "bench/stamped_starts.h"
#include "smtp_sink_process.h"
#include "tests/common/service_run.h"
#include "tests/shutdown/hanging_ssh_client.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::StartTimeTask;
using testing::Task;
using testing::WaitFor;

// An unset variable gives the fallback. A set one is read by atoi and raised to at least 1, so
// "60" gives 60 while "0", "-5" and "abc" all give 1, not the fallback.
int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text ? std::max(1, std::atoi(text)) : fallback;
}

using bench::Stamps;

// The task's program and parameters that stamp the start under `name`.
std::pair<std::string, std::string> Stamper(const ServiceInstall& install, const std::string& name) {
    // stamp_now takes the name and the file as two arguments, so the name must hold no blank;
    // Stamps() also reads it back as a single word.
    return {STAMP_NOW, name + " " + (install / "stamps").string()};
}

// The task list goes in as it is and must already be XML. The mail text is escaped because a bare
// <TASKNAME> would be parsed as an element instead of text.
std::string MailConfig(const std::string& server, const std::string& tasks) {
    return "<settings><front_settings><mail_subject>Störung</mail_subject><mail_text>&lt;TASKNAME&gt;</mail_text>"
           "</front_settings><smtp><servers><sender>zorbex@firma.example</sender><server><servername>" +
           server +
           "</servername><authentify>0</authentify></server></servers>"
           "<recievers><reciever>a@firma.example</reciever></recievers></smtp><task_list>" +
           tasks + "</task_list></settings>";
}

void BM_CadenceThroughHangingMailAndSsh(benchmark::State& state) {
    const int window = EnvInt("PLANDREL_CADENCE_SECONDS", 20);
    for (auto _ : state) {
        // Declared before the ServiceRun, the port is destroyed after it, so the server that never
        // greets is there for as long as the service runs.
        testing::NoGreetingPort silent;
        ServiceInstall install;
        const auto [stamp, stampParam] = Stamper(install, "takt");
        const auto ssh = testing::WriteHangingSshClient(install);
        install.write("ssh_transport.conf", "program=" + ssh.string() + "\n");
        // Takt is the task being measured; the other two disturb it every 3 s. Kaputt names a
        // program that is not written into the install, so its start fails and causes an alert
        // mail, and Fern goes to the hanging ssh.
        install.write("config.xml",
                      MailConfig(silent.serverName(), Task("Takt", stamp, stampParam, 0, 1, 1) +
                                                          Task("Kaputt", (install / "missing").string(), "", 0, 1, 3) +
                                                          Task("Fern", "192.0.2.1", "", 4, 1, 3)));
        ServiceRun run(install.path());
        // One second more than the window leaves room for the service's own start: the default of
        // 20 sleeps 21 s.
        std::this_thread::sleep_for(std::chrono::seconds(window + 1));
        ::kill(run.pid(), SIGTERM);
        // The stamps are read only after this wait, so that a start during shutdown is not read
        // half way.
        run.wait(5s);
        const auto stamps = Stamps(install / "stamps");
        double widest = 0, narrowest = 1e9, worst = 0;
        for (std::size_t i = 1; i < stamps.size(); ++i) {
            const double gap = stamps[i].second - stamps[i - 1].second;
            widest = std::max(widest, gap);
            narrowest = std::min(narrowest, gap);
            // Distance from one second in either direction, so an early start counts as much as a
            // late one. Gaps of 0.9 s and 1.2 s give a worst of 0.2 and a ratio of 0.4.
            worst = std::max(worst, std::abs(gap - 1.0));
        }
        state.counters["starts"] = static_cast<double>(stamps.size());
        state.counters["window_s"] = window;
        state.counters["widest_gap_s"] = widest;
        state.counters["narrowest_gap_s"] = narrowest;
        state.counters["ratio_to_budget"] = worst / 0.5;  // every gap within 1 s +- 0.5 s
    }
}
// One pass is a whole service run. Without the fixed count the library would choose the number of
// passes itself, and each pass overwrites the counters of the one before.
BENCHMARK(BM_CadenceThroughHangingMailAndSsh)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StopWithTwentyQueuedMails(benchmark::State& state) {
    for (auto _ : state) {
        testing::NoGreetingPort silent;
        ServiceInstall install;
        std::string tasks;
        // Each task has its own name and a program that is missing, so all twenty fail every
        // second and each failure asks for a mail.
        for (int i = 0; i < 20; ++i) tasks += Task("Kaputt " + std::to_string(i), (install / "missing").string(), "", 0, 1, 1);
        install.write("config.xml", MailConfig(silent.serverName(), tasks));
        ServiceRun run(install.path());
        // All twenty have failed once: one alert in transfer, nineteen waiting (and more).
        WaitFor([&] { return testing::LogEntries(install / "log.xml").size() >= 21; }, 20s);
        std::this_thread::sleep_for(500ms);
        // Taken before the signal is sent, and from the steady clock, so that a change of the
        // system time cannot distort the figure.
        const auto stopAt = std::chrono::steady_clock::now();
        ::kill(run.pid(), SIGTERM);
        // The limit lies far above the 1 s budget, so a stop that takes 3 s is still measured and
        // reported as a ratio of 3.
        const int status = run.wait(15s);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopAt).count();
        if (status != 0) state.SkipWithError("zorbex did not end cleanly");
        const std::string err = testing::ReadFile(install / "stderr.txt");
        std::size_t dropped = 0;
        // Searching on from at + 1 steps past the match just counted; from at itself the loop
        // would find the same one for ever. The count is only reported and does not enter the
        // ratio.
        for (auto at = err.find("mail not sent"); at != std::string::npos; at = err.find("mail not sent", at + 1)) ++dropped;
        state.counters["sigterm_to_exit_s"] = seconds;
        state.counters["dropped_lines"] = static_cast<double>(dropped);
        state.counters["ratio_to_budget"] = seconds / 1.0;
    }
}
BENCHMARK(BM_StopWithTwentyQueuedMails)->Iterations(1)->Unit(benchmark::kSecond);


void BM_StartTimeLateness(benchmark::State& state) {
    const int starts = EnvInt("PLANDREL_LATENESS_STARTS", 20);
    for (auto _ : state) {
        ServiceInstall install;
        // Due 4 s from now on, one per second (a run across midnight is not measured).
        const std::time_t first = std::time(nullptr) + 4;
        std::map<std::string, double> dueAt;
        std::string tasks;
        for (int i = 0; i < starts; ++i) {
            const std::time_t due = first + i;
            std::tm local{};
            localtime_r(&due, &local);
            const std::string name = "t" + std::to_string(i);
            const auto [stamp, stampParam] = Stamper(install, name);
            tasks += StartTimeTask(name, stamp, stampParam, local);
            dueAt[name] = static_cast<double>(due);
        }
        install.write("config.xml", testing::Config(tasks));
        ServiceRun run(install.path());
        WaitFor([&] { return Stamps(install / "stamps").size() >= static_cast<std::size_t>(starts); },
                std::chrono::seconds(starts + 10));
        ::kill(run.pid(), SIGTERM);
        run.wait(5s);
        std::vector<double> lateMs;
        for (const auto& [name, at] : Stamps(install / "stamps")) lateMs.push_back((at - dueAt[name]) * 1000.0);
        std::sort(lateMs.begin(), lateMs.end());
        if (lateMs.empty()) {
            state.SkipWithError("no start-time task ran");
            continue;
        }
        const auto percentile = [&](double p) { return bench::Percentile(lateMs, p); };
        state.counters["starts"] = static_cast<double>(lateMs.size());
        state.counters["median_ms"] = percentile(0.5);
        state.counters["p99_ms"] = percentile(0.99);
        state.counters["ratio_to_budget"] = percentile(0.99) / 20.0;
    }
}
BENCHMARK(BM_StartTimeLateness)->Iterations(1)->Unit(benchmark::kSecond);

// A launcher that starts nothing: the run's own cost without fork and exec.
class NoLaunch final : public ProgramLauncher {
public:
    ProgramStartResult Launch(const ProgramStart&) override { return ProgramStarted(); }
};

// Table, index and dispatcher are built before the clock is read, so only the lookup and the
// dispatch are measured.
double CpuPerRunNs(int taskCount, int runs) {
    TaskTable table(static_cast<std::size_t>(taskCount));
    for (int i = 0; i < taskCount; ++i) {
        table[i].name = "task " + std::to_string(i);
        table[i].exe = "/bin/true";
    }
    // Built once the names are filled in, since lookups go by name.
    const TaskIndex index(table);
    NoLaunch launcher;
    UnavailableTaskActions unavailable({});
    const SystemClock clock;
    const ServiceContext context{clock, [](const std::string&, const std::string&) {}};
    TaskDispatcher dispatcher(context, {"/tmp", &launcher, unavailable.all()});
    // The last task, "task 99999" in the large table, so a search from the front would have to
    // pass all the others and show up in the ratio.
    const std::string name = "task " + std::to_string(taskCount - 1);
    timespec begin{}, end{};
    // CPU time of the whole process: time spent waiting or taken by other processes does not
    // count.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &begin);
    for (int i = 0; i < runs; ++i) dispatcher.Dispatch(index.Last(name), name);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    // The nanosecond difference may be negative and the seconds make up for it: from 5.9 s to 7.1
    // s is 2e9 - 0.8e9 = 1.2e9 ns, or 6000 ns per run over 200,000 runs.
    return ((end.tv_sec - begin.tv_sec) * 1e9 + (end.tv_nsec - begin.tv_nsec)) / runs;
}

void BM_CpuPerRun100000TasksAgainstOne(benchmark::State& state) {
    for (auto _ : state) {
        const double one = CpuPerRunNs(1, 200000);
        const double many = CpuPerRunNs(100000, 200000);
        state.counters["one_task_ns"] = one;
        state.counters["100000_tasks_ns"] = many;
        // 1000 ns with one task and 1100 ns with 100,000 give 1.1 / 1.2, about 0.92.
        state.counters["ratio_to_budget"] = (many / one) / 1.2;
    }
}
BENCHMARK(BM_CpuPerRun100000TasksAgainstOne)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plandrel

int main(int argc, char** argv) { return plandrel::bench::RunWithBudgets(argc, argv, "never stall"); }
