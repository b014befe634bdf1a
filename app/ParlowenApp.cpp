/*
 * Starts each run with the shared running flag cleared to 0.
 */
#include "app/ParlowenApp.h"

CParlowenApp::CParlowenApp() { m_nRunning.store(0); }

CParlowenApp::~CParlowenApp() = default;

CParlowenApp* GetParlowenApp() { return static_cast<CParlowenApp*>(AfxGetApp()); }
