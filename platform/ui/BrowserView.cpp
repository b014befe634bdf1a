#include "platform/ui/BrowserView.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QFrame>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

namespace {

constexpr DWORD kStyleVisible = 0x10000000;  // WS_VISIBLE
constexpr DWORD kStyleBorder = 0x00800000;   // WS_BORDER

// A local file's URL made from the path's bytes: a name that is not UTF-8 (the
// work folder is named after the document) stays percent-encoded as itself,
// where the toolkit's own conversion would put replacement characters in it.
QUrl LocalFileUrl(const std::wstring& path) {
    const QByteArray bytes = QByteArray::fromStdString(ToUtf8(path));
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

// The view shows the program's own files only: nothing may reach the network,
// whatever a damaged document's text or a page's markup points at.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        const bool local = scheme == QLatin1String("file") || scheme == QLatin1String("data") ||
                           scheme == QLatin1String("cid") || scheme == QLatin1String("about");
        if (!local) info.block(true);
    }
};

// A page that follows only the loads the program asks for; a click on a link in a
// recovered document goes nowhere.
class ProgramDrivenPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted) return false;
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
};

// Holds the view, its page and its private in-memory profile, and takes them down
// in the order the engine needs: page before profile.
class BrowserFrame : public QFrame {
public:
    explicit BrowserFrame(QWidget* parent) : QFrame(parent) {
        // No storage name: an off-the-record profile keeps cache and cookies in
        // memory, so the view writes nothing to the user's folders.
        m_profile = new QWebEngineProfile();
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_interceptor = new LocalOnlyInterceptor(m_profile);
        m_profile->setUrlRequestInterceptor(m_interceptor);

        QWebEngineSettings* settings = m_profile->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        // The preview is written as the document's own bytes with no character set
        // declared; those bytes are UTF-8 text.
        settings->setDefaultTextEncoding(QStringLiteral("utf-8"));

        m_view = new QWebEngineView(this);
        m_view->setPage(new ProgramDrivenPage(m_profile, m_view));
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
    }
    ~BrowserFrame() override {
        delete m_view;
        delete m_profile;
    }
    QWebEngineView* View() const { return m_view; }

private:
    QWebEngineProfile* m_profile = nullptr;
    LocalOnlyInterceptor* m_interceptor = nullptr;
    QWebEngineView* m_view = nullptr;
};

// Loads held by a test (UI thread only).
bool g_holdLoads = false;
std::vector<std::function<void()>>& HeldLoads() {
    static std::vector<std::function<void()>> loads;
    return loads;
}

bool IsRoot() { return geteuid() == 0; }
bool HasGpuDevice() { return PathIsDirectoryW(L"/dev/dri"); }

}  // namespace

void PrepareBrowserEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    std::string flags;
    if (const char* existing = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) flags = existing;
    const auto add = [&flags](const char* flag) {
        if (flags.find(flag) != std::string::npos) return;
        if (!flags.empty()) flags += ' ';
        flags += flag;
    };
    if (IsRoot()) add("--no-sandbox");
    if (!HasGpuDevice()) {
        add("--disable-gpu");
        // Without a GPU, Qt Quick's OpenGL backend rasterises the view's frames on
        // the UI thread through a software OpenGL, which starves the jobs' calls to
        // the UI thread while a page is shown (the preview's Next came 2.4 times its
        // engine chain under Xvfb, 1.9 times with the software backend).
        if (std::getenv("QT_QUICK_BACKEND") == nullptr) setenv("QT_QUICK_BACKEND", "software", 1);
    }
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

// Shared by the owner and the requests in flight, so that a request queued for the
// UI thread outlives neither the view (a weak pointer) nor the bookkeeping.
struct SimpleBrowser::State {
    QPointer<BrowserFrame> frame;

    std::mutex mutex;
    std::condition_variable loadsEnded;
    unsigned long long requested = 0;  // loads asked for
    unsigned long long ended = 0;      // newest request whose load has ended

    // One request's load; request 0 stands for none.
    struct Load {
        unsigned long long request = 0;
        QUrl url;
    };

    // UI thread only. The view is given one load at a time: given a second while the
    // first is still under way, it may report a single end for the two, under the
    // first one's address, and the second's own end never comes. A request made
    // meanwhile waits as the next load; a later one takes its place, and the one it
    // replaced ends with it.
    Load current;
    Load next;
    // The work waiting for loads to end, with the request each waits for.
    std::vector<std::pair<unsigned long long, std::function<void()>>> waiting;

    // A request reaching the UI thread.
    void Ask(Load load) {
        if (!frame) {
            MarkEnded(load.request);
            return;
        }
        if (current.request != 0) {
            next = std::move(load);
            return;
        }
        current = std::move(load);
        frame->View()->load(current.url);
    }

    // The view reports that a load has ended (loaded, failed or stopped): the
    // current one when it names the current file. The next load starts after the
    // report has been delivered, when the view counts its load as over.
    void LoadEnded(const std::shared_ptr<State>& self, const QUrl& url) {
        if (current.request == 0 || url.toLocalFile() != current.url.toLocalFile()) return;
        EndCurrent(self);
    }

    void EndCurrent(const std::shared_ptr<State>& self) {
        const unsigned long long finished = current.request;
        current = Load{};
        if (next.request != 0) {
            current = std::move(next);
            next = Load{};
            std::weak_ptr<State> weak = self;
            const unsigned long long request = current.request;
            QMetaObject::invokeMethod(
                frame.data(),
                [weak, request] {
                    std::shared_ptr<State> state = weak.lock();
                    if (state && state->frame && state->current.request == request)
                        state->frame->View()->load(state->current.url);
                },
                Qt::QueuedConnection);
        }
        MarkEnded(finished);
    }

    void MarkEnded(unsigned long long request) {
        unsigned long long now;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (request > ended) ended = request;
            now = ended;
        }
        loadsEnded.notify_all();
        std::vector<std::function<void()>> ready;
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (it->first <= now) {
                ready.push_back(std::move(it->second));
                it = waiting.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& work : ready) work();
    }
};

namespace {
// Runs work on the UI thread: at once there, queued from a worker.
void PostToUiThread(std::function<void()> work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    if (QThread::currentThread() == application->thread()) {
        work();
    } else {
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
    }
}
}  // namespace

SimpleBrowser::SimpleBrowser() : m_state(std::make_shared<State>()) {}

SimpleBrowser::~SimpleBrowser() {
    // The parent page normally takes the view with it; a view still standing goes now.
    if (m_state->frame) delete m_state->frame.data();
}

BOOL SimpleBrowser::CreateBrowserView(DWORD style, int left, int top, int right, int bottom, QWidget* parent,
                                      UINT id) {
    if (parent == nullptr || m_state->frame || right <= left || bottom <= top) return FALSE;
    auto* frame = new BrowserFrame(parent);
    frame->setObjectName(QStringLiteral("browser%1").arg(id));
    frame->setProperty("controlId", id);
    if (style & kStyleBorder) {
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setLineWidth(1);
    } else {
        frame->setFrameStyle(QFrame::NoFrame);
    }
    frame->setGeometry(left, top, right - left, bottom - top);
    m_state->frame = frame;

    std::weak_ptr<State> weak = m_state;
    QObject::connect(frame->View()->page(), &QWebEnginePage::loadingChanged, frame,
                     [weak](const QWebEngineLoadingInfo& info) {
                         if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
                         if (std::shared_ptr<State> state = weak.lock()) state->LoadEnded(state, info.url());
                     });
    // A page whose renderer died reports no end for the load it was showing.
    QObject::connect(frame->View()->page(), &QWebEnginePage::renderProcessTerminated, frame, [weak] {
        std::shared_ptr<State> state = weak.lock();
        if (state && state->current.request != 0) state->EndCurrent(state);
    });
    // A view that goes with its page ends every wait for it; what was to follow
    // its loads belonged to the page and goes with it.
    QObject::connect(frame, &QObject::destroyed, [weak] {
        if (std::shared_ptr<State> state = weak.lock()) {
            state->waiting.clear();
            state->current = State::Load{};
            state->next = State::Load{};
            std::lock_guard<std::mutex> lock(state->mutex);
            state->ended = state->requested;
        }
        if (std::shared_ptr<State> state = weak.lock()) state->loadsEnded.notify_all();
    });
    if (style & kStyleVisible) frame->show();
    return TRUE;
}

void SimpleBrowser::NavigateTo(LPCWSTR path) {
    if (path == nullptr) return;
    const QUrl url = LocalFileUrl(std::wstring(path));
    unsigned long long request;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        request = ++m_state->requested;
    }
    std::weak_ptr<State> weak = m_state;
    std::function<void()> load = [weak, url, request] {
        if (std::shared_ptr<State> state = weak.lock()) state->Ask(State::Load{request, url});
    };
    PostToUiThread([load = std::move(load)] {
        if (g_holdLoads) {
            HeldLoads().push_back(load);
        } else {
            load();
        }
    });
}

void SimpleBrowser::WhenLoaded(std::function<void()> then) {
    unsigned long long target;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        target = m_state->requested;
    }
    std::weak_ptr<State> weak = m_state;
    // Queued behind the loads asked for before it, so that it sees them started.
    PostToUiThread([weak, target, then = std::move(then)]() mutable {
        std::shared_ptr<State> state = weak.lock();
        if (!state) return;
        bool ended;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            ended = state->ended >= target;
        }
        if (ended || !state->frame) {
            then();
        } else {
            state->waiting.emplace_back(target, std::move(then));
        }
    });
}

void SimpleBrowser::HoldLoads(bool hold) {
    g_holdLoads = hold;
    if (hold) return;
    std::vector<std::function<void()>> loads;
    loads.swap(HeldLoads());
    for (auto& load : loads) load();
}

BOOL SimpleBrowser::WaitForNavigation(DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    const unsigned long long target = m_state->requested;
    return m_state->loadsEnded.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                        [this, target] { return m_state->ended >= target; })
               ? TRUE
               : FALSE;
}

QWebEngineView* SimpleBrowser::View() const { return m_state->frame ? m_state->frame->View() : nullptr; }
