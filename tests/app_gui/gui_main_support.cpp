// Main of the GUI tests: widgets need a QApplication on the main thread.
#include <QApplication>
#include <QtGlobal>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no display at all.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // Run by hand on a machine without a display, the tests still run
    // (headless, on the platform that frees what it allocates).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "minimal");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
