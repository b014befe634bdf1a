/*
 * Builds the page for a successor template. An override a test has set for the id wins, then the
 * built-in factory for the three known templates; any other id gives null.
 */
#include "app/pages/SuccessorPages.h"

#include <map>

#include "res/ui/UiResourceIds.h"

namespace {
std::map<UINT, std::function<CWizardPage*(CWnd*)>>& Overrides() {
    static std::map<UINT, std::function<CWizardPage*(CWnd*)>> overrides;
    return overrides;
}
}  // namespace

void OverrideSuccessorPage(UINT templateId, std::function<CWizardPage*(CWnd*)> factory) {
    // An empty factory erases the override, so that id goes back to the built-in switch.
    if (factory) Overrides()[templateId] = std::move(factory);
    else Overrides().erase(templateId);
}

CWizardPage* MakeSuccessorPage(UINT templateId, CWnd* parent) {
    auto it = Overrides().find(templateId);
    if (it != Overrides().end()) return it->second(parent);
    switch (templateId) {
        case IDD_FILE_PREVIEW: return CreateFilePreviewPage(parent);
        case IDD_ADD_MULTIPLE_FILES: return CreateAddMultipleFilesPage(parent);
        case IDD_SAVE_FILES: return CreateSaveFilesPage(parent);
        default: return nullptr;
    }
}
