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
#include <mutex>
#include <thread>
#include <utility>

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

// Polls ready() until it holds or the watch ends; true when it held. After the
// first few polls the thread yields between polls: on a busy machine the other
// side may be waiting for this very processor.
template <class Ready>
bool WatchFor(Ready ready, Clock::duration watch) {
    constexpr int kTightPolls = 256;
    for (int spins = 0; spins < kTightPolls; ++spins) {
        if (ready()) return true;
        CpuRelax();
    }
    const Clock::time_point until = Clock::now() + watch;
    while (!ready()) {
        if (Clock::now() >= until) return ready();
        std::this_thread::yield();
    }
    return true;
}

// One worker's call. It lives in the worker's frame: the UI thread touches it for
// the last time when it marks it done, and the worker leaves only after that.
constexpr std::size_t kCacheLine = 64;

struct alignas(kCacheLine) PendingCall {
    const std::function<void()>* work = nullptr;
    // On the stack the call pushed before this one; once taken, the one served after it.
    PendingCall* next = nullptr;
    std::atomic<bool> done{false};
};

// Workers push their calls onto a lock-free stack; the UI thread takes the whole
// stack at once and serves it oldest first. A call thus costs a few cache-line
// hand-overs and no lock.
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
        if (m_shutDown.load() || !QCoreApplication::instance()) return;
        PendingCall call;
        call.work = &work;
        PendingCall* head = m_pushed.load(std::memory_order_relaxed);
        do {
            call.next = head;
        } while (!m_pushed.compare_exchange_weak(head, &call));
        // A bridge shut down meanwhile serves nothing more: whatever is still on
        // the stack (this call among it) is released unrun.
        if (m_shutDown.load()) ReleaseUnrun(m_pushed.exchange(nullptr));
        // A UI thread that watches the stack takes the call without being woken;
        // otherwise one serve queued in its event loop is enough for every caller.
        if (!m_watching.load() && !m_servePosted.exchange(true)) PostServe();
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

    // On the UI thread. A call already running (this is the UI thread) cannot be
    // among them; the others have not started and never will.
    void ShutDown() {
        m_shutDown.store(true);
        ReleaseUnrun(m_pushed.exchange(nullptr));
        ReleaseUnrun(std::exchange(m_ready, nullptr));
    }

    void Reopen() {
        m_shutDown.store(false);
        // A serve left queued in an event loop that is gone would never run.
        m_servePosted.store(false);
    }

private:
    void PostServe() {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [this] { Serve(); }, Qt::QueuedConnection);
    }

    // The last touch of the call: after the store its worker may return.
    void Release(PendingCall* call) {
        call->done.store(true);
        if (m_sleepers.load() > 0) {
            std::lock_guard<std::mutex> guard(m_sleepLock);
            m_wakeUp.notify_all();
        }
    }

    void ReleaseUnrun(PendingCall* calls) {
        while (calls) {
            PendingCall* next = calls->next;
            Release(calls);
            calls = next;
        }
    }

    // Takes the pushed calls as the ready ones, turned oldest first (a serve takes
    // them only when none is left ready); false when there are none.
    bool TakePushed() {
        PendingCall* stack = m_pushed.exchange(nullptr);
        while (stack) {
            PendingCall* older = stack->next;
            stack->next = m_ready;
            m_ready = stack;
            stack = older;
        }
        return m_ready != nullptr;
    }

    // Runs the waiting calls on the UI thread, and watches for the next one for a
    // moment before the event loop gets its turn again. A handler may run a modal
    // loop (a message box for a worker); calls of other workers then reach it
    // through a serve of their own, posted because this one is not watching.
    void Serve() {
        m_servePosted.store(false);
        const Clock::time_point start = Clock::now();
        for (;;) {
            if (m_ready || TakePushed()) {
                PendingCall* call = std::exchange(m_ready, m_ready->next);
                if (!m_shutDown.load()) (*call->work)();
                Release(call);
            } else {
                m_watching.store(true);
                WatchFor([&] { return m_pushed.load(std::memory_order_acquire) != nullptr; }, kUiWatch);
                m_watching.store(false);
                // A call pushed while the flag went down was seen by its worker as
                // watched: it is served here.
                if (m_pushed.load() == nullptr) return;
            }
            if (Clock::now() - start >= kServeSlice) {
                if ((m_ready || m_pushed.load() != nullptr) && !m_servePosted.exchange(true)) PostServe();
                return;
            }
        }
    }

    // Each on a cache line of its own: the workers write the stack, the UI thread
    // its own bookkeeping, and neither should make the other's line travel.
    alignas(kCacheLine) std::atomic<PendingCall*> m_pushed{nullptr};  // newest first
    alignas(kCacheLine) PendingCall* m_ready = nullptr;               // UI thread only, oldest first
    alignas(kCacheLine) std::atomic<bool> m_watching{false};  // the UI thread polls the stack: no wake-up needed
    std::atomic<bool> m_servePosted{false};                   // a serve is queued in the event loop
    std::atomic<bool> m_shutDown{false};

    alignas(kCacheLine) std::mutex m_sleepLock;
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
