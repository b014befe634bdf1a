#pragma once
// The framework's application base. The one application object registers itself
// on construction; code on any thread reaches it through AfxGetApp().
#include <atomic>

#include "platform/core/Types.h"

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }

    // The job flag: 1 while a preview or save job runs, 0 asks it to stop. Shared by
    // the UI thread, the job and the engine; only plain loads and stores, no lock.
    // It lives in the base so that the engine, which knows no wizard, can poll it.
    std::atomic<int> m_nRunning{0};
};

CWinApp* AfxGetApp();

// The engine's poll: true when no application runs or its job flag is 0.
inline bool IsStopRequested() {
    CWinApp* app = AfxGetApp();
    return app == nullptr || app->m_nRunning.load() == 0;
}
