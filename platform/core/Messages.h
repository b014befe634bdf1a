#pragma once
// Window handles and messages. A handle names a registered message target; the
// registry is the only way to reach one, so a handle whose window is gone simply
// receives nothing.
#include <functional>

#include "platform/core/Types.h"

constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_USER = 0x0400;
// The engine's progress reports to the page that runs it.
constexpr UINT WM_PROGRESS_RANGE = WM_USER + 151;  // wParam start (0), lParam end
constexpr UINT WM_PROGRESS_POS = WM_USER + 152;    // wParam position

// Anything that can receive window messages.
class CMessageTarget {
public:
    virtual ~CMessageTarget() = default;
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

HWND RegisterWindowHandle(CMessageTarget* target);
void UnregisterWindowHandle(HWND handle);
// The target behind a handle, or null. Call it on the thread that owns windows.
CMessageTarget* FindWindowTarget(HWND handle);

// How calls reach the thread that owns the windows. The UI layer installs one;
// without it, messages are handled on the calling thread.
class CUiThreadBridge {
public:
    virtual ~CUiThreadBridge() = default;
    virtual bool IsUiThread() const = 0;
    // Runs work on the UI thread and returns when it has run.
    virtual void RunBlocking(const std::function<void()>& work) = 0;
    // Queues work for the UI thread and returns at once.
    virtual void Post(std::function<void()> work) = 0;
    // Ends the main modal loop (WM_QUIT posted to the thread).
    virtual void PostQuit() = 0;
};
void InstallUiThreadBridge(CUiThreadBridge* bridge);
CUiThreadBridge* UiThreadBridge();

// Runs the target's handler on the UI thread; a worker waits until it returns.
// A null or stale handle gives 0.
LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message; WM_QUIT with a null handle ends the main loop.
BOOL PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
