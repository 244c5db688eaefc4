// One alert mail to one receiver over loopback, through the real SMTP client to a real
// SMTP server. Prints the time per mail (the median of the repetitions) and the budget
// ratio smtp_connections_per_message, which must be 1: no delivery may open a second
// connection or keep one open for the next. Exits 1 when one did.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/budget_main.h"
#include "platform/mail/curl_mailer.h"
#include "service/mail/mail_sending.h"
#include "smtp_sink_process.h"
#include "tests/common/temp_dir.h"

namespace {

using namespace plandrel;

void AlertMailOneReceiver(benchmark::State& state, testing::SmtpSink* sink) {
    MailSettings settings;
    settings.sMailSender = "zorbex@firma.example";
    settings.sMailSubject = "Plandrel Störung";
    settings.sMailText = "Der Task <TASKNAME> ist fehlgeschlagen.";
    settings.SmtpServers = {{sink->serverName(), false, "", ""}};
    settings.MailReceivers = {"admin@firma.example"};
    CurlMailer mailer;

    const int connectionsBefore = sink->connectionCount();
    const int messagesBefore = sink->messageCount();
    for (auto _ : state) SendAlertMail(settings, mailer, "Nacht Backup");
    const int messages = sink->messageCount() - messagesBefore;
    const int connections = sink->connectionCount() - connectionsBefore;
    if (messages != static_cast<int>(state.iterations())) state.SkipWithError("not every alert mail arrived");
    state.counters["smtp_connections_per_message"] = messages > 0 ? double(connections) / messages : 0.0;
    if (connections != messages)
        bench::NoteOverBudget("AlertMailOneReceiver: " + std::to_string(connections) + " SMTP connections for " +
                              std::to_string(messages) + " mails");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    plandrel::testing::TempDir folder;
    auto sink = plandrel::testing::SmtpSink::Start(folder.path() / "sink");
    if (!sink) {
        std::fprintf(stderr, "mail_bench: the SMTP server (python3-aiosmtpd) could not be started\n");
        return 1;
    }
    benchmark::RegisterBenchmark("AlertMailOneReceiver", AlertMailOneReceiver, sink.get())
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    plandrel::bench::RunBudgetedBenchmarks();
    benchmark::Shutdown();
    return plandrel::bench::BudgetExit("mail_bench");
}
