// The main() of benchmark programs whose subjects need a Qt application (timers, the loop):
// ends with 1 when a budget was exceeded (bench/budget_main.h).
#include <QCoreApplication>

#include <filesystem>
#include <string>

#include "bench/budget_main.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string program = std::filesystem::path(argv[0]).filename().string();
    return plandrel::bench::RunWithBudgets(argc, argv, program.c_str());
}
