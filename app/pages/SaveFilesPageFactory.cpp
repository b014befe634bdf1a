#include "app/pages/SuccessorPages.h"

// Replace the body with: return new CQuorvixSaveFilesDlg(parent);
CWizardPage* CreateSaveFilesPage(CWnd*) { return nullptr; }
