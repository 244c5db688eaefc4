#include <QCoreApplication>
#include <gtest/gtest.h>

#include "tests/shutdown/logind_mock.h"

// Qt's D-Bus and process classes want an application object on the test's thread.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    LogindMock::stopIfStarted();
    return result;
}
