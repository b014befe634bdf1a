/*
 * Tracks the most recently constructed CWinApp; destruction clears it only while it still points
 * to that object.
 */
#include "platform/core/WinApp.h"

namespace {
std::atomic<CWinApp*> g_currentApp{nullptr};
}

CWinApp::CWinApp() { g_currentApp.store(this); }

CWinApp::~CWinApp() {
    CWinApp* self = this;
    g_currentApp.compare_exchange_strong(self, nullptr);
}

CWinApp* AfxGetApp() { return g_currentApp.load(); }
