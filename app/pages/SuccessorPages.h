#pragma once
// The pages that the recovery-mode page, the file-list page and the preview page
// open with Next. Each is made by its own factory function, defined beside the
// page it makes, so that a page opens its successor without knowing its class:
//   CreateFilePreviewPage       app/pages/FilePreviewPageFactory.cpp
//   CreateAddMultipleFilesPage  app/pages/AddMultipleFilesPageFactory.cpp
//   CreateSaveFilesPage         app/pages/SaveFilesPageFactory.cpp
// A factory gives a new page object with parent as its parent (not yet a window).
// Pages call MakeSuccessorPage, which tests can redirect to stand-in pages; a
// stand-in may give null, and Next then leaves everything as it was.
#include <functional>

#include "platform/core/Types.h"

class CWnd;
class CWizardPage;

CWizardPage* CreateFilePreviewPage(CWnd* parent);       // CQuorvixFilePreviewDlg, template 131
CWizardPage* CreateAddMultipleFilesPage(CWnd* parent);  // CQuorvixAddMultipleFilesDlg, template 130
CWizardPage* CreateSaveFilesPage(CWnd* parent);         // CQuorvixSaveFilesDlg, template 129

// The factory of the successor page with that template, or the stand-in a test
// put in its place.
CWizardPage* MakeSuccessorPage(UINT templateId, CWnd* parent);
// Tests: make pages of this template with factory instead (an empty one restores).
void OverrideSuccessorPage(UINT templateId, std::function<CWizardPage*(CWnd* parent)> factory);
