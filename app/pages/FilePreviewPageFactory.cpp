/*
 * Makes a new preview page object under the given parent.
 */
#include "app/pages/CQuorvixFilePreviewDlg.h"
#include "app/pages/SuccessorPages.h"

CWizardPage* CreateFilePreviewPage(CWnd* parent) { return new CQuorvixFilePreviewDlg(parent); }
