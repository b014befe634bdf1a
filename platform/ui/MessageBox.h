#pragma once
// The kit's themed message box: owner window, text, caption, type (MB_OK,
// MB_YESNO, with MB_ICONINFORMATION or MB_ICONQUESTION); returns the id of the
// button pressed (IDOK, IDYES, IDNO). Shown on the UI thread, modally; a worker
// that asks waits for the answer. A box with a check box ("Do not show again")
// also reports the box's state.
//
// Tests answer boxes with SetMessageBoxHook: the hook runs on the UI thread in
// place of the box and returns the answer; the program itself always shows the box.
//
// One box at a time: a box that a worker asks for while another box is open
// waits, and its worker with it, until that box has closed (WaitingBoxCount tells
// how many wait). So a job's notice never opens over the Stop question.
//
// A box may be wanted only while something holds (BCGPMessageBoxWhile: a question
// about a job that may end while it is open). Its condition is checked every
// kLapsedBoxCheckMs while it is open, hooked or not, and before any other box
// shows; once it fails, the box closes as if its window's close button was pressed
// (No for a question), and that is its answer whatever is clicked later.
#include <functional>
#include <memory>

#include "platform/core/CString.h"
#include "platform/ui/WinUser.h"

struct MessageBoxRequest {
    HWND owner = nullptr;
    CString text;
    CString caption;
    UINT type = MB_OK;
    CString checkBoxText;  // empty: no check box
    // Empty for an ordinary box; else the box is wanted only while it gives true.
    std::function<bool()> stillAsked;
    // True once the box was closed because stillAsked failed (UI thread).
    bool IsDismissed() const { return dismissed && *dismissed; }
    std::shared_ptr<bool> dismissed = std::make_shared<bool>(false);
};
inline constexpr int kLapsedBoxCheckMs = 50;
struct MessageBoxAnswer {
    int result = IDOK;
    bool checked = false;
};
using MessageBoxHook = std::function<MessageBoxAnswer(const MessageBoxRequest&)>;
// An empty hook brings the real boxes back.
void SetMessageBoxHook(MessageBoxHook hook);

// The workers whose box waits for an open box to close (for tests).
int WaitingBoxCount();

int BCGPMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The box, shown only while stillAsked() holds (see above). Its answer is the close
// button's (IDNO for a question) when stillAsked failed before or while it was open.
int BCGPMessageBoxWhile(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, std::function<bool()> stillAsked);
// The box with a check box under the text, unticked at first; *checked receives
// its state when the box closes (unticked when the box never showed). With
// stillAsked, the box is shown only while it holds, as BCGPMessageBoxWhile's.
int BCGPMessageBoxWithCheck(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, LPCWSTR checkBoxText,
                            BOOL* checked, std::function<bool()> stillAsked = {});
