#include "platform/ui/WinMain.h"

#include <QApplication>

#include "platform/core/Thread.h"
#include "platform/core/WinApp.h"
#include "platform/ui/BrowserView.h"
#include "platform/ui/UiThread.h"

int AfxWinMain(int argc, char** argv) {
    PrepareBrowserEngine();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtUiThreadBridge();

    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    if (app->InitInstance()) application.exec();
    int code = app->ExitInstance();

    // No worker may wait for the UI thread from here on; a running job is asked to
    // stop and given a moment to end before the program's objects go.
    ShutDownUiThreadBridge();
    app->m_nRunning.store(0);
    WaitForWorkerThreads(10000);
    return code;
}
