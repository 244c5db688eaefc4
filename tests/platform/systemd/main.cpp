/*
 * Runs the linked GoogleTest suites with a Qt application object alive and a system bus
 * environment registered around them.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "tests/service_panel/systemd_bus_environment.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::AddGlobalTestEnvironment(new plandrel::test::SystemBusEnvironment);
    return RUN_ALL_TESTS();
}
