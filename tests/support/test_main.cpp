// Test main shared by every test binary: a QCoreApplication lives for the
// whole run so that tests can pump the event loop of the GUI thread.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
