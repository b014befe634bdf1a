// The app tests' own main: one QApplication for the whole program, offscreen
// unless the caller chose a platform (xvfb for screenshots), with the browser
// engine's switches set before it is made.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/BrowserView.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareBrowserEngine();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
