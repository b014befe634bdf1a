#pragma once
// What the shell's dialogs (file dialog, folder browser) share: they run on the UI
// thread, also when a worker asks for them, and sit over their owner's window.
#include <functional>

#include "platform/core/Types.h"

class QWidget;

// Runs work on the UI thread; a calling worker waits until it has run.
void RunOnUiThread(const std::function<void()>& work);
// The widget behind a window handle, or null for none (call on the UI thread).
QWidget* WidgetForHandle(HWND handle);
