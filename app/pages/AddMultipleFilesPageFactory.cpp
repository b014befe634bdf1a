/*
 * Makes the file-list page on the heap for the given parent.
 */
#include "app/pages/CQuorvixAddMultipleFilesDlg.h"
#include "app/pages/SuccessorPages.h"

CWizardPage* CreateAddMultipleFilesPage(CWnd* parent) { return new CQuorvixAddMultipleFilesDlg(parent); }
