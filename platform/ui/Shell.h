#pragma once
// The shell and the system start-up calls of the program.
#include <functional>

#include "platform/core/CString.h"
#include "platform/ui/ResourceImages.h"
#include "platform/ui/WinUser.h"

// Opens a file with the desktop's default opener for its type ("open" verb). The
// result, as the system gives it, is above 32 when the request was handed on.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, int showCommand);
// Tests see the requests instead of the desktop: the hook gets (verb, file) and
// gives the result. An empty hook restores the opener.
void SetShellExecuteHook(std::function<std::intptr_t(const CString& verb, const CString& file)> hook);

// The common controls and ActiveX hosting need no start-up here.
inline BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) { return TRUE; }
inline BOOL AfxEnableControlContainer() { return TRUE; }

int GetSystemMetrics(int index);
