#pragma once
// The kit's themed message box: owner window, text, caption, type (MB_OK,
// MB_YESNO, with MB_ICONINFORMATION or MB_ICONQUESTION); returns the id of the
// button pressed (IDOK, IDYES, IDNO). Shown on the UI thread, modally; a worker
// that asks waits for the answer. A box with a check box ("Do not show again")
// also reports the box's state.
//
// Tests answer boxes with SetMessageBoxHook: the hook runs on the UI thread in
// place of the box and returns the answer; the program itself always shows the box.
#include <functional>

#include "platform/core/CString.h"
#include "platform/ui/WinUser.h"

struct MessageBoxRequest {
    HWND owner = nullptr;
    CString text;
    CString caption;
    UINT type = MB_OK;
    CString checkBoxText;  // empty: no check box
};
struct MessageBoxAnswer {
    int result = IDOK;
    bool checked = false;
};
using MessageBoxHook = std::function<MessageBoxAnswer(const MessageBoxRequest&)>;
// An empty hook brings the real boxes back.
void SetMessageBoxHook(MessageBoxHook hook);

int BCGPMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The box with a check box under the text, unticked at first; *checked receives
// its state when the box closes.
int BCGPMessageBoxWithCheck(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, LPCWSTR checkBoxText,
                            BOOL* checked);
