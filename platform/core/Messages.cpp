/*
 * Maps window handles to message targets through a mutex-guarded registry. SendMessageW and
 * PostMessageW reach the UI thread through the installed bridge, or run on the calling thread when
 * none is installed. Handles are registry keys, so Deliver looks the target up at delivery time,
 * and a handle unregistered before then reaches nothing.
 */
#include "platform/core/Messages.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {
struct Registry {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, CMessageTarget*> targets;
    // Handles step by 0x10 and are not reused while the counter grows.
    std::uintptr_t next = 0x10;  // never 0, so no live window has the null handle
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

std::atomic<CUiThreadBridge*> g_bridge{nullptr};

LRESULT Deliver(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    CMessageTarget* target = FindWindowTarget(handle);
    return target ? target->WindowProc(message, wParam, lParam) : 0;
}
}  // namespace

HWND RegisterWindowHandle(CMessageTarget* target) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    std::uintptr_t id = r.next;
    r.next += 0x10;
    // The registry stores only the pointer; a target must unregister before it is destroyed.
    r.targets[id] = target;
    return reinterpret_cast<HWND>(id);
}

void UnregisterWindowHandle(HWND handle) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.targets.erase(reinterpret_cast<std::uintptr_t>(handle));
}

CMessageTarget* FindWindowTarget(HWND handle) {
    if (!handle) return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.targets.find(reinterpret_cast<std::uintptr_t>(handle));
    // The lock is released on return, so the pointer stays valid only while the target stays
    // registered.
    return it == r.targets.end() ? nullptr : it->second;
}

void InstallUiThreadBridge(CUiThreadBridge* bridge) { g_bridge.store(bridge); }
CUiThreadBridge* UiThreadBridge() { return g_bridge.load(); }

LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!handle) return 0;
    CUiThreadBridge* bridge = UiThreadBridge();
    // On the UI thread, or with no bridge, the handler runs directly on the caller.
    if (!bridge || bridge->IsUiThread()) return Deliver(handle, message, wParam, lParam);
    // The handle is looked up on the UI thread, where windows are destroyed, so a
    // window cannot go away between the look-up and its handler.
    LRESULT result = 0;
    // Capturing result by reference holds because RunBlocking returns only after the work has run.
    bridge->RunBlocking([&] { result = Deliver(handle, message, wParam, lParam); });
    return result;
}

BOOL PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    CUiThreadBridge* bridge = UiThreadBridge();
    if (!handle) {
        // A null handle carries only WM_QUIT, and only with a bridge; any other message to a null
        // handle gives FALSE.
        if (message == WM_QUIT && bridge) bridge->PostQuit();
        return message == WM_QUIT && bridge ? TRUE : FALSE;
    }
    if (!bridge) {
        // Without a bridge a post is handled at once, before PostMessageW returns.
        Deliver(handle, message, wParam, lParam);
        return TRUE;
    }
    // Arguments are copied into the closure, and the target is looked up only when the queued work
    // runs.
    bridge->Post([=] { Deliver(handle, message, wParam, lParam); });
    return TRUE;
}
