/*
 * Runs the tests with a QCoreApplication alive and a global environment registered beforehand.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "private_system_bus.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::AddGlobalTestEnvironment(new plandrel::test::SystemBusEnvironment);
    return RUN_ALL_TESTS();
}
