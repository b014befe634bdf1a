#pragma once
// The modal loops that run on the UI thread. The first page's loop serves the
// whole program; the About box and message boxes nest inside it. WM_QUIT ends
// every loop that runs, innermost first, as a quit message reposted by each.
class QEventLoop;

// Runs loop until it is exited; returns its exit code, or -1 when a quit ended it.
int RunModalLoop(QEventLoop& loop);
// Ends every modal loop that runs now. Without one, nothing happens.
void QuitAllModalLoops();
// How many modal loops run now (0 outside any).
int ModalLoopDepth();
