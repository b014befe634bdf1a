/*
 * Start-up, exit and the Help menu's two actions, with the single-instance mutex they rely on.
 * InitSingleInstanceMutex records the mutex's creation error before the application object exists.
 * InitInstance reads that error only after the look is set, so a second copy shows its refusal in
 * the same look and returns at once. The first copy runs the first page modally. ExitInstance
 * releases the toolkit's resources before the framework's own exit.
 */
#include <cstdlib>

#include "app/ParlowenApp.h"
#include "app/pages/CParlowenDlg.h"
#include "app/pages/CQuorvixAboutDlg.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Handles.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"
#include "platform/ui/VisualManager.h"
#include "res/ui/UiResourceIds.h"

HANDLE g_singleInstanceMutex = nullptr;
DWORD g_singleInstanceMutexError = ERROR_SUCCESS;

void InitSingleInstanceMutex(LPCWSTR name) {
    // A name already held by another process still yields a handle, and GetLastError then reports
    // ERROR_ALREADY_EXISTS, which InitInstance tests.
    g_singleInstanceMutex = CreateMutexW(nullptr, FALSE, name);
    g_singleInstanceMutexError = GetLastError();
    // The static registers the close once, however often tests call this with their own names.
    static const bool closeAtExit = std::atexit(CloseSingleInstanceMutex) == 0;
    (void)closeAtExit;
}

void CloseSingleInstanceMutex() {
    if (g_singleInstanceMutex) CloseHandle(g_singleInstanceMutex);
    g_singleInstanceMutex = nullptr;
}

BOOL CParlowenApp::InitInstance() {
    INITCOMMONCONTROLSEX controls;
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CWinApp::InitInstance();

    // The look first, so that every window after it, the refusal included, has it.
    CBCGPVisualManager2007::SetStyleSheetResource(CBCGPVisualManager2007::VS2007_ObsidianBlack,
                                                  IDR_STYLE_OFFICE2007_BLACK);
    CBCGPVisualManager2007::SetStyle(CBCGPVisualManager2007::VS2007_ObsidianBlack);
    CBCGPVisualManager::SetDefaultManager(RUNTIME_CLASS(CBCGPVisualManager2007));

    AfxEnableControlContainer();
    SetRegistryKey(L"ParlowenFullv2.0");

    // Only the creation error decides the refusal; a mutex that could not be made at all lets the
    // program run.
    if (g_singleInstanceMutexError == ERROR_ALREADY_EXISTS) {
        BCGPMessageBox(nullptr, L"Another instance of application is already running", kParlowenCaption,
                       MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }

    CParlowenDlg dlg;
    // m_pMainWnd points at the page only while its modal loop runs, since dlg is destroyed when
    // InitInstance returns.
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int CParlowenApp::ExitInstance() {
    BCGCBProCleanUp();
    return CWinApp::ExitInstance();
}

void CParlowenApp::OpenHelpFile() {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(nullptr), program, MAX_PATH);
    CString path(program);
    // Without a separator ReverseFind gives -1, so Left(0) is empty and the bare "Parlowen.chm" is
    // used.
    path = path.Left(path.ReverseFind(kPathSeparator) + 1) + L"Parlowen.chm";
    if (_waccess(path, 0) == -1) {
        BCGPMessageBox(nullptr, L"Parlowen help file not found, please re-install the software.", kParlowenCaption,
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    ShellExecuteW(nullptr, L"open", path, nullptr, nullptr, SW_SHOWNORMAL);
}

void CParlowenApp::ShowAboutBox() {
    CQuorvixAboutDlg dlg;
    dlg.DoModal();
}
