/*
 * Keeps a stack of the event loops that RunModalLoop runs, each flagged when QuitAllModalLoops
 * exits it, so RunModalLoop can report -1 for a quit instead of the code the loop returned.
 */
#include "platform/ui/ModalLoops.h"

#include <QEventLoop>
#include <algorithm>
#include <vector>

namespace {
struct LoopEntry {
    QEventLoop* loop;
    bool quit;
};
std::vector<LoopEntry>& Loops() {
    static std::vector<LoopEntry> loops;
    return loops;
}
}  // namespace

int RunModalLoop(QEventLoop& loop) {
    Loops().push_back({&loop, false});
    int code = loop.exec();
    // The entry is found by address rather than taken from the back, so it is found even if it is
    // not the last one.
    auto it = std::find_if(Loops().begin(), Loops().end(), [&](const LoopEntry& e) { return e.loop == &loop; });
    bool quit = it != Loops().end() && it->quit;
    if (it != Loops().end()) Loops().erase(it);
    return quit ? -1 : code;
}

void QuitAllModalLoops() {
    for (auto& entry : Loops()) {
        entry.quit = true;
        entry.loop->exit(-1);
    }
}

int ModalLoopDepth() { return static_cast<int>(Loops().size()); }
