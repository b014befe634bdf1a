#pragma once
// The application object: the job settings and the running flag that the pages,
// their worker threads and the engine share, the work folder, and the Help menu's
// two actions.
#include "platform/core/CString.h"
#include "platform/core/Types.h"
#include "platform/core/WinApp.h"

class CListCtrl;

class CParlowenApp : public CWinApp {
public:
    CParlowenApp();
    ~CParlowenApp() override;

    // ---- Start-up and exit, Help menu ----
    BOOL InitInstance() override;
    int ExitInstance() override;
    void OpenHelpFile();
    void ShowAboutBox();

    // ---- Work folder and resources ----

    // ---- Image collection and copying ----

    // ---- Job state (m_nRunning is the base's: the engine polls it there) ----
    CListCtrl* m_pFileList = nullptr;
    int m_nFileMode = 0;      // 1 single file, 2 several
    int m_nRecoveryMode = 0;  // 1 Standard, 2 Advanced
    CString m_strSourceFile;
    CStringArray m_arrImageFiles;
    CString m_strImageFolder;
};

// The one application object, through the framework's accessor.
CParlowenApp* GetParlowenApp();
