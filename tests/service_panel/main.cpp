/*
 * Runs the tests under one QApplication, offscreen unless QT_QPA_PLATFORM is set, with the mocked
 * system bus around them all.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include "tests/service_panel/systemd_bus_environment.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::AddGlobalTestEnvironment(new plandrel::test::SystemBusEnvironment);
    return RUN_ALL_TESTS();
}
