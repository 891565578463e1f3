// Test main shared by every test binary: a QCoreApplication lives for the
// whole run so that tests can pump the event loop of the GUI thread, and the
// run has a home of its own.
#include "tests/support/PrivateHome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TestSupport::PrivateHome home(argc, argv);
    if (!home.Ready())
        return 2;
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
