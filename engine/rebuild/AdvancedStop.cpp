/*
 * Each step's stop check first tells the test hook, when set, which step asks, then returns the
 * Stop request.
 */
#include "engine/rebuild/AdvancedStop.h"

#include "platform/core/WinApp.h"

namespace {
std::function<void(AdvancedStep)>& Hook() {
    static std::function<void(AdvancedStep)> hook;
    return hook;
}
}  // namespace

bool AdvancedStopRequested(AdvancedStep step) {
    if (Hook()) Hook()(step);
    return IsStopRequested();
}

void SetAdvancedStopHook(std::function<void(AdvancedStep)> hook) { Hook() = std::move(hook); }
