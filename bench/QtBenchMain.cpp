// The wizard benchmarks' own main: one QApplication for the whole run, offscreen
// unless the caller chose a platform, with the browser engine's switches set
// before it is made.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/ui/BrowserView.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareBrowserEngine();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
