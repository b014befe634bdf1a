/*
 * Makes a new save page object under the given parent.
 */
#include "app/pages/CQuorvixSaveFilesDlg.h"
#include "app/pages/SuccessorPages.h"

CWizardPage* CreateSaveFilesPage(CWnd* parent) { return new CQuorvixSaveFilesDlg(parent); }
