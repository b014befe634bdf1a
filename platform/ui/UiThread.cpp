#include "platform/ui/UiThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/ModalLoops.h"

namespace {

// One worker's call, shared with the queued event: the event may outlive the
// worker's frame when the bridge is shut down before the UI thread reaches it.
struct PendingCall {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    const std::function<void()>* work = nullptr;

    // The work to run, or null when the worker was already released.
    const std::function<void()>* Claim() {
        std::lock_guard<std::mutex> guard(lock);
        return finished ? nullptr : work;
    }
    void Finish() {
        {
            std::lock_guard<std::mutex> guard(lock);
            finished = true;
            work = nullptr;
        }
        done.notify_all();
    }
};

class QtUiThreadBridge : public CUiThreadBridge {
public:
    bool IsUiThread() const override {
        QCoreApplication* app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }

    void RunBlocking(const std::function<void()>& work) override {
        if (IsUiThread()) {
            work();
            return;
        }
        auto call = std::make_shared<PendingCall>();
        call->work = &work;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_shutDown || !QCoreApplication::instance()) return;
            m_waiting.push_back(call);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [call] {
                // Claim before running: a worker released by ShutDown has left its frame.
                if (const std::function<void()>* job = call->Claim()) (*job)();
                call->Finish();
            },
            Qt::QueuedConnection);
        {
            std::unique_lock<std::mutex> wait(call->lock);
            call->done.wait(wait, [&] { return call->finished; });
        }
        std::lock_guard<std::mutex> guard(m_lock);
        std::erase(m_waiting, call);
    }

    void Post(std::function<void()> work) override {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    }

    void PostQuit() override {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(app, [] { QuitAllModalLoops(); }, Qt::QueuedConnection);
    }

    void ShutDown() {
        std::vector<std::shared_ptr<PendingCall>> waiting;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_shutDown = true;
            waiting = m_waiting;
        }
        // A call already running on the UI thread (this is the UI thread) cannot be
        // here; the others have not started and never will.
        for (auto& call : waiting) call->Finish();
    }

    void Reopen() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_shutDown = false;
    }

private:
    std::mutex m_lock;
    bool m_shutDown = false;
    std::vector<std::shared_ptr<PendingCall>> m_waiting;
};

// Never deleted: queued events may still refer to the calls it handed out.
QtUiThreadBridge& TheBridge() {
    static QtUiThreadBridge* bridge = new QtUiThreadBridge();
    return *bridge;
}

}  // namespace

void InstallQtUiThreadBridge() {
    TheBridge().Reopen();
    InstallUiThreadBridge(&TheBridge());
}

void ShutDownUiThreadBridge() { TheBridge().ShutDown(); }

bool IsUiThread() {
    CUiThreadBridge* bridge = UiThreadBridge();
    return !bridge || bridge->IsUiThread();
}

bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Outside an event loop deferred deletes wait for one; windows destroyed
        // by the handlers must go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

ScopedUiThreadBridge::ScopedUiThreadBridge() { InstallQtUiThreadBridge(); }

ScopedUiThreadBridge::~ScopedUiThreadBridge() {
    ShutDownUiThreadBridge();
    InstallUiThreadBridge(nullptr);
}
