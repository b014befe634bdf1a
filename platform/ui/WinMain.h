#pragma once
// The program's entry: what the framework does around the application object.
//
// AfxWinMain prepares the browser engine's switches, makes the QApplication,
// installs the UI-thread bridge, and calls InitInstance of the one CWinApp; when
// that returns FALSE (the wizard's first page ran its own modal loop inside it),
// ExitInstance follows at once and its result is the exit code.
#include <string>
#include <vector>

int AfxWinMain(int argc, char** argv);

// The Chromium switches for the browser view on this machine: "--no-sandbox" only
// when the program runs as root (the sandbox cannot start there), "--disable-gpu"
// when no GPU render node exists. Sets them in the environment once, before the
// QApplication is made; returns them.
std::vector<std::string> ConfigureBrowserEngineSwitches();
