#include "platform/ui/WinMain.h"

#include <QApplication>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

#include "platform/core/Thread.h"
#include "platform/core/WinApp.h"
#include "platform/ui/UiThread.h"

namespace {
bool HasRenderNode() {
    DIR* dir = ::opendir("/dev/dri");
    if (!dir) return false;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        if (std::string(entry->d_name).rfind("renderD", 0) == 0) found = true;
    }
    ::closedir(dir);
    return found;
}
}  // namespace

std::vector<std::string> ConfigureBrowserEngineSwitches() {
    std::vector<std::string> switches;
    if (::geteuid() == 0) switches.push_back("--no-sandbox");
    if (!HasRenderNode()) switches.push_back("--disable-gpu");
    std::string flags;
    if (const char* existing = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) flags = existing;
    for (const std::string& s : switches) {
        if (flags.find(s) != std::string::npos) continue;
        if (!flags.empty()) flags += ' ';
        flags += s;
    }
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    return switches;
}

int AfxWinMain(int argc, char** argv) {
    ConfigureBrowserEngineSwitches();
    // The browser view shares its drawing contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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
