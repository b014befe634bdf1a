#include "app/pages/SuccessorPages.h"

// Replace the body with: return new CQuorvixFilePreviewDlg(parent);
CWizardPage* CreateFilePreviewPage(CWnd*) { return nullptr; }
