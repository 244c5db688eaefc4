#pragma once
// Before a save: settings the service would refuse are written only when the user says so,
// after being told which task holds which problem.

#include <string>
#include <vector>

#include "config_app/settings/service_check.h"

namespace plandrel {

class MainWindow;

// True when the service takes `bytes` (or cannot be asked), or the user answers that they
// are saved anyway; the question's default answer is No.
bool ServiceTakesOrUserInsists(MainWindow& window, const std::string& bytes);

// The findings as the question lists them, one a line, each problem in a task after the
// task's name.
std::string DescribeFindings(const std::string& bytes, const std::vector<ServiceFinding>& findings);

}  // namespace plandrel
