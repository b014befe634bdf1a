#include "app/pages/SuccessorPages.h"

// Replace the body with: return new CQuorvixAddMultipleFilesDlg(parent);
CWizardPage* CreateAddMultipleFilesPage(CWnd*) { return nullptr; }
