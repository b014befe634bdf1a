#include "app/ParlowenApp.h"

// Start-up, exit and the Help menu's actions arrive with the wizard.
BOOL CParlowenApp::InitInstance() { return FALSE; }
int CParlowenApp::ExitInstance() { return 0; }
void CParlowenApp::OpenHelpFile() {}
void CParlowenApp::ShowAboutBox() {}
