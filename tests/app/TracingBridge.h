#pragma once
// Watching a job from the UI thread: a bridge that runs a test's function after
// every control operation a worker carried to the UI thread, so a test sees each
// step the job shows and can act at a chosen one (press Stop, cap the file size).
#include <functional>

#include "platform/ui/UiThread.h"

// Passes every call on to the installed bridge and, after each operation a worker
// carried to the UI thread, calls `after` there.
class TracingBridge : public CUiThreadBridge {
public:
    explicit TracingBridge(std::function<void()> after) : m_inner(UiThreadBridge()), m_after(std::move(after)) {
        InstallUiThreadBridge(this);
    }
    ~TracingBridge() override { InstallUiThreadBridge(m_inner); }
    TracingBridge(const TracingBridge&) = delete;
    TracingBridge& operator=(const TracingBridge&) = delete;

    bool IsUiThread() const override { return m_inner->IsUiThread(); }
    void RunBlocking(const std::function<void()>& work) override {
        m_inner->RunBlocking([&] {
            work();
            m_after();
        });
    }
    void Post(std::function<void()> work) override { m_inner->Post(std::move(work)); }
    void PostQuit() override { m_inner->PostQuit(); }

private:
    CUiThreadBridge* m_inner;
    std::function<void()> m_after;
};
