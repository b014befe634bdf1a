/*
 * Both helpers fall back to the direct path: without a bridge, or when the caller is already the
 * UI thread, the work runs in place.
 */
#include "platform/ui/ShellDialogSupport.h"

#include "platform/core/Messages.h"
#include "platform/ui/Wnd.h"

#include <QWidget>

void RunOnUiThread(const std::function<void()>& work) {
    CUiThreadBridge* bridge = UiThreadBridge();
    if (!bridge || bridge->IsUiThread())
        work();
    else
        bridge->RunBlocking(work);
}

QWidget* WidgetForHandle(HWND handle) {
    CWnd* window = CWnd::FromHandle(handle);
    return window ? window->GetWidget() : nullptr;
}
