#pragma once
// The program's entry: what the framework does around the application object.
//
// AfxWinMain prepares the browser engine's switches (PrepareBrowserEngine), makes the QApplication,
// installs the UI-thread bridge, and calls InitInstance of the one CWinApp; when
// that returns FALSE (the wizard's first page ran its own modal loop inside it),
// ExitInstance follows at once and its result is the exit code.
int AfxWinMain(int argc, char** argv);
