#include "platform/ui/UiThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/ui/ModalLoops.h"

namespace {

using Clock = std::chrono::steady_clock;

// A worker's next call usually follows its last within microseconds (a progress
// report every few hundred bytes of a scan). Both sides therefore watch for a
// short while before they sleep: a call then costs two cache-line hand-overs, not
// two trips through the scheduler and the event loop.
constexpr auto kWorkerWatch = std::chrono::microseconds(60);
constexpr auto kUiWatch = std::chrono::microseconds(60);
// The longest stretch the UI thread serves calls before the event loop gets its
// turn (painting, input, the Stop button), about one screen refresh.
constexpr auto kServeSlice = std::chrono::milliseconds(8);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#else
    std::this_thread::yield();
#endif
}

// Polls ready() until it holds or the watch ends; true when it held.
template <class Ready>
bool WatchFor(Ready ready, Clock::duration watch) {
    const Clock::time_point until = Clock::now() + watch;
    for (int spins = 0;; ++spins) {
        if (ready()) return true;
        CpuRelax();
        if ((spins & 63) == 63 && Clock::now() >= until) return ready();
    }
}

// One worker's call. It lives in the worker's frame: the UI thread touches it for
// the last time when it marks it done, and the worker leaves only after that.
struct PendingCall {
    const std::function<void()>* work = nullptr;
    std::atomic<bool> done{false};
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
        PendingCall call;
        call.work = &work;
        bool wake = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_shutDown || !QCoreApplication::instance()) return;
            m_queue.push_back(&call);
            m_queued.store(m_queue.size(), std::memory_order_release);
            // A UI thread that watches the queue takes the call without being woken.
            if (!m_watching && !m_servePosted) wake = m_servePosted = true;
        }
        if (wake) PostServe();
        if (WatchFor([&] { return call.done.load(std::memory_order_acquire); }, kWorkerWatch)) return;
        m_sleepers.fetch_add(1);
        {
            std::unique_lock<std::mutex> wait(m_sleepLock);
            m_wakeUp.wait(wait, [&] { return call.done.load(); });
        }
        m_sleepers.fetch_sub(1);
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
        std::deque<PendingCall*> waiting;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_shutDown = true;
            waiting.swap(m_queue);
            m_queued.store(0, std::memory_order_release);
        }
        // A call already running on the UI thread (this is the UI thread) cannot be
        // here; the others have not started and never will.
        for (PendingCall* call : waiting) Release(call);
    }

    void Reopen() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_shutDown = false;
    }

private:
    void PostServe() {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [this] { Serve(); }, Qt::QueuedConnection);
    }

    PendingCall* TakeCall() {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_queue.empty()) return nullptr;
        PendingCall* call = m_queue.front();
        m_queue.pop_front();
        m_queued.store(m_queue.size(), std::memory_order_release);
        return call;
    }

    // The last touch of the call: after the store its worker may return.
    void Release(PendingCall* call) {
        call->done.store(true);
        if (m_sleepers.load() > 0) {
            std::lock_guard<std::mutex> guard(m_sleepLock);
            m_wakeUp.notify_all();
        }
    }

    // Runs the queued calls on the UI thread, and watches for the next one for a
    // moment before the event loop gets its turn again. A handler may run a modal
    // loop (a message box for a worker); calls of other workers then reach it
    // through a serve of their own, posted because this one is not watching.
    void Serve() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_servePosted = false;
        }
        const Clock::time_point start = Clock::now();
        for (;;) {
            if (PendingCall* call = TakeCall()) {
                (*call->work)();
                Release(call);
            } else {
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    if (m_queue.empty()) m_watching = true;
                }
                WatchFor([&] { return m_queued.load(std::memory_order_acquire) != 0; }, kUiWatch);
                std::lock_guard<std::mutex> guard(m_lock);
                m_watching = false;
                if (m_queue.empty()) return;
            }
            if (Clock::now() - start >= kServeSlice) {
                bool wake = false;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    if (!m_queue.empty() && !m_servePosted) wake = m_servePosted = true;
                }
                if (wake) PostServe();
                return;
            }
        }
    }

    std::mutex m_lock;  // guards the queue and the flags below
    std::deque<PendingCall*> m_queue;
    std::atomic<std::size_t> m_queued{0};  // the queue's length, for watching without the lock
    bool m_shutDown = false;
    bool m_watching = false;     // the UI thread polls the queue: no wake-up needed
    bool m_servePosted = false;  // a serve is queued in the event loop

    std::mutex m_sleepLock;
    std::condition_variable m_wakeUp;
    std::atomic<int> m_sleepers{0};
};

// Never deleted: queued serves may still refer to it.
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
    // Wakes the wait below now and then, so that done() is tested even when no
    // event arrives; any event (a worker's call among them) wakes it at once.
    QTimer tick;
    tick.start(2);
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Outside an event loop deferred deletes wait for one; windows destroyed
        // by the handlers must go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

ScopedUiThreadBridge::ScopedUiThreadBridge() { InstallQtUiThreadBridge(); }

ScopedUiThreadBridge::~ScopedUiThreadBridge() {
    ShutDownUiThreadBridge();
    InstallUiThreadBridge(nullptr);
}
