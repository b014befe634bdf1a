#include "platform/ui/ShellDialogSupport.h"

#include "platform/core/Messages.h"

void RunOnUiThread(const std::function<void()>& work) {
    CUiThreadBridge* bridge = UiThreadBridge();
    if (!bridge || bridge->IsUiThread())
        work();
    else
        bridge->RunBlocking(work);
}

QWidget* WidgetForHandle(HWND /*handle*/) { return nullptr; }
