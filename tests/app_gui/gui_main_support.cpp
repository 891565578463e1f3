// Main of the GUI tests: widgets need a QApplication on the main thread.
#include "tests/support/PrivateHome.h"

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <vector>

int main(int argc, char** argv)
{
    // Before Qt reads where its files go (the file dialogs' history among them).
    TestSupport::PrivateHome home(argc, argv);
    if (!home.Ready())
        return 2;
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no display at all.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // Run by hand on a machine without a display, the tests still run
    // (headless, on the platform that frees what it allocates, with the
    // system's fonts).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");

    // The application keeps "Settings.ini" in the directory its first
    // argument names. CTest runs the tests of this binary as parallel
    // processes, so each process names a folder of its own.
    QTemporaryDir executableFolder;
    if (!executableFolder.isValid())
        return 2;
    QByteArray executable = executableFolder.filePath(QStringLiteral("test_app_gui")).toLocal8Bit();
    std::vector<char*> arguments(argv, argv + argc);
    if (argc > 0)
        arguments[0] = executable.data();
    arguments.push_back(nullptr);
    int count = argc;

    QApplication app(count, arguments.data());
    return RUN_ALL_TESTS();
}
