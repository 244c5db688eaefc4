#pragma once
// plandrel.prom's text: the metric names and help texts, one family per fact.
//
//   plandrel_task_last_start_timestamp_seconds{task}    Unix time of the last start
//   plandrel_task_last_success_timestamp_seconds{task}  Unix time of the last success
//   plandrel_task_last_failure_timestamp_seconds{task}  ... of the last failure (any kind)
//   plandrel_task_next_run_timestamp_seconds{task}      Unix time of the next start
//   plandrel_task_last_exit_status{task}                status; a signal as its negated number
//   plandrel_task_running{task}                         1 while the task's program runs
//   plandrel_task_runs_total{task,result}               runs by outcome word
//   plandrel_service_start_time_seconds                 Unix time of the service start
//   plandrel_service_reloads_total, plandrel_log_entries_unwritten_total,
//   plandrel_mails_failed_total

#include <string>
#include <vector>

#include "service/metrics/metric_facts.h"

namespace plandrel {

std::string RenderMetrics(const ServiceMetricFacts& service, const std::vector<TaskMetricFacts>& tasks);

}  // namespace plandrel
