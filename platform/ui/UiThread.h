#pragma once
// The UI-thread bridge on Qt: how worker threads reach the windows.
//
// Every operation on a window (a page, a control, a message box) runs on the UI
// thread. Called from a worker, it is carried there and the worker waits until it
// has run, exactly as a sent message. The UI thread itself never waits for a
// worker (docs/MAINTAINING.md, "The window layer and its threads").
//
// Install the bridge once the QApplication exists (RunWinApp does it; page tests
// use ScopedUiThreadBridge). After ShutDownUiThreadBridge(), calls from workers
// return at once without running, as a send to a window that no longer exists.
#include <functional>
#include <type_traits>

#include "platform/core/Messages.h"

// Installs the Qt bridge for the current thread (which must own the QApplication).
void InstallQtUiThreadBridge();
// Releases every worker that waits, and lets no new call in.
void ShutDownUiThreadBridge();
bool IsUiThread();

// Runs work on the UI thread and returns its result; from a worker, waits for it.
// When the bridge has been shut down, a worker gets a value-initialised result.
template <class Work>
auto OnUiThread(Work&& work) -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    CUiThreadBridge* bridge = UiThreadBridge();
    if (!bridge || bridge->IsUiThread()) return work();
    if constexpr (std::is_void_v<Result>) {
        bridge->RunBlocking([&] { work(); });
    } else {
        Result result{};
        bridge->RunBlocking([&] { result = work(); });
        return result;
    }
}

// Processes UI events until done() is true or timeoutMs passed; true when done.
// For tests and for the rare wait that must keep the UI alive.
bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs);

// Installs the bridge for a scope (page tests); shuts it down and removes it after.
class ScopedUiThreadBridge {
public:
    ScopedUiThreadBridge();
    ~ScopedUiThreadBridge();
    ScopedUiThreadBridge(const ScopedUiThreadBridge&) = delete;
    ScopedUiThreadBridge& operator=(const ScopedUiThreadBridge&) = delete;
};
