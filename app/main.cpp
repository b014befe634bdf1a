// The program: the single-instance guard, then the one application object, then
// the framework's entry. Statics of one file are made in the order written and
// destroyed in reverse, so the mutex outlives the application object.
#include "app/ParlowenApp.h"
#include "platform/ui/WinMain.h"

namespace {
const bool g_singleInstanceChecked = (InitSingleInstanceMutex(), true);
}

CParlowenApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
