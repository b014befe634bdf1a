#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/ui/QtWindows.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/Wnd.h"

namespace {
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

// The answer of a box closed by its window's close button: No where a question
// has no Cancel, as the system's box answers.
int ClosedAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK: return IDOK;
        case MB_YESNO: return IDNO;
        default: return IDCANCEL;
    }
}

// The boxes open now, innermost last (UI thread only).
struct OpenBox {
    const MessageBoxRequest* request;
    QPointer<QMessageBox> box;  // null while a hook stands in for it
};
std::vector<OpenBox>& OpenBoxes() {
    static std::vector<OpenBox> boxes;
    return boxes;
}

// Workers whose box waits for the open one to close, and the closings they wait
// for. A waiting worker also looks again every kBoxWaitCheck, so that a closing
// it missed never holds it for good.
struct BoxQueue {
    std::mutex lock;
    std::condition_variable closed;
    unsigned long closings = 0;
    std::atomic<int> waiting{0};
};
BoxQueue& Queue() {
    static BoxQueue queue;
    return queue;
}
constexpr std::chrono::milliseconds kBoxWaitCheck(kLapsedBoxCheckMs);

void NoteBoxClosed() {
    BoxQueue& queue = Queue();
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        ++queue.closings;
    }
    queue.closed.notify_all();
}

// Closes every open box whose reason has gone.
void DismissLapsedBoxes() {
    bool any = false;
    for (OpenBox& open : OpenBoxes()) {
        const MessageBoxRequest& request = *open.request;
        if (!request.stillAsked || request.IsDismissed() || request.stillAsked()) continue;
        *request.dismissed = true;
        any = true;
        if (open.box) open.box->done(0);
    }
    if (any) NoteBoxClosed();
}

// A box a user still sees (or a hook still answers); UI thread.
bool AnyBoxOpen() {
    for (const OpenBox& open : OpenBoxes())
        if (!open.request->IsDismissed()) return true;
    return false;
}

MessageBoxAnswer ShowBoxOrHook(const MessageBoxRequest& request, std::vector<OpenBox>::size_type slot);

MessageBoxAnswer ShowBox(const MessageBoxRequest& request) {
    // A box whose reason has gone never lies under this one.
    DismissLapsedBoxes();
    if (request.stillAsked && !request.stillAsked()) *request.dismissed = true;
    if (request.IsDismissed()) return MessageBoxAnswer{ClosedAnswer(request.type), false};

    OpenBoxes().push_back({&request, nullptr});
    QTimer lapseCheck;
    if (request.stillAsked) {
        QObject::connect(&lapseCheck, &QTimer::timeout, [] { DismissLapsedBoxes(); });
        lapseCheck.start(kLapsedBoxCheckMs);
    }
    MessageBoxAnswer answer;
    try {
        answer = ShowBoxOrHook(request, OpenBoxes().size() - 1);
    } catch (...) {
        OpenBoxes().pop_back();
        NoteBoxClosed();
        throw;
    }
    OpenBoxes().pop_back();
    NoteBoxClosed();
    if (request.IsDismissed()) answer.result = ClosedAnswer(request.type);
    return answer;
}

// One box at a time: a worker's box waits, the worker with it, until no other box
// is open; the UI thread, which never waits, shows its box at once. The check and
// the showing happen in one turn of the UI thread, so that no box opens between
// them. A bridge shut down meanwhile gives 0, as a send to a window that is gone.
MessageBoxAnswer ShowInTurn(const MessageBoxRequest& request) {
    if (IsUiThread()) return ShowBox(request);
    enum class Outcome { NotRun, Waiting, Shown };
    struct Turn {
        Outcome outcome = Outcome::NotRun;
        MessageBoxAnswer answer;
    };
    BoxQueue& queue = Queue();
    for (;;) {
        unsigned long seen;
        {
            std::lock_guard<std::mutex> guard(queue.lock);
            seen = queue.closings;
        }
        const Turn turn = OnUiThread([&request]() -> Turn {
            DismissLapsedBoxes();
            if (AnyBoxOpen()) return Turn{Outcome::Waiting, {}};
            return Turn{Outcome::Shown, ShowBox(request)};
        });
        if (turn.outcome == Outcome::Shown) return turn.answer;
        if (turn.outcome == Outcome::NotRun) return MessageBoxAnswer{0, false};
        queue.waiting.fetch_add(1);
        {
            std::unique_lock<std::mutex> wait(queue.lock);
            queue.closed.wait_for(wait, kBoxWaitCheck, [&] { return queue.closings != seen; });
        }
        queue.waiting.fetch_sub(1);
    }
}

MessageBoxAnswer ShowBoxOrHook(const MessageBoxRequest& request, std::vector<OpenBox>::size_type slot) {
    if (Hook()) return Hook()(request);
    CWnd* ownerWnd = CWnd::FromHandle(request.owner);
    QWidget* owner = ownerWnd ? ownerWnd->GetWidget() : nullptr;
    if (owner) owner = owner->window();

    QMessageBox box(owner);
    box.setObjectName(QStringLiteral("messageBox"));
    box.setWindowTitle(ToQString(request.caption));
    box.setText(ToQString(request.text));
    box.setTextFormat(Qt::PlainText);
    switch (request.type & MB_ICONMASK) {
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct Choice {
        QPushButton* button;
        int result;
    };
    std::vector<Choice> choices;
    auto add = [&](const char* text, QMessageBox::ButtonRole role, int result) {
        choices.push_back({box.addButton(QString::fromLatin1(text), role), result});
    };
    switch (request.type & MB_TYPEMASK) {
        case MB_YESNO:
            add("Yes", QMessageBox::YesRole, IDYES);
            add("No", QMessageBox::NoRole, IDNO);
            break;
        case MB_YESNOCANCEL:
            add("Yes", QMessageBox::YesRole, IDYES);
            add("No", QMessageBox::NoRole, IDNO);
            add("Cancel", QMessageBox::RejectRole, IDCANCEL);
            break;
        case MB_OKCANCEL:
            add("OK", QMessageBox::AcceptRole, IDOK);
            add("Cancel", QMessageBox::RejectRole, IDCANCEL);
            break;
        default: add("OK", QMessageBox::AcceptRole, IDOK); break;
    }
    box.setDefaultButton(choices.front().button);
    QCheckBox* check = nullptr;
    if (!request.checkBoxText.empty()) {
        check = new QCheckBox(ToQString(request.checkBoxText));
        box.setCheckBox(check);
    }
    OpenBoxes()[slot].box = &box;
    box.exec();
    MessageBoxAnswer answer;
    answer.result = ClosedAnswer(request.type);
    for (const Choice& choice : choices)
        if (box.clickedButton() == choice.button) answer.result = choice.result;
    answer.checked = check && check->isChecked();
    return answer;
}

MessageBoxRequest MakeRequest(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, LPCWSTR checkBoxText) {
    MessageBoxRequest request;
    request.owner = owner;
    request.text = CString(text);
    request.caption = CString(caption);
    request.type = type;
    if (checkBoxText) request.checkBoxText = CString(checkBoxText);
    return request;
}
}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int WaitingBoxCount() { return Queue().waiting.load(); }

int BCGPMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return ShowInTurn(MakeRequest(owner, text, caption, type, nullptr)).result;
}

int BCGPMessageBoxWhile(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, std::function<bool()> stillAsked) {
    MessageBoxRequest request = MakeRequest(owner, text, caption, type, nullptr);
    request.stillAsked = std::move(stillAsked);
    return ShowInTurn(request).result;
}

int BCGPMessageBoxWithCheck(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, LPCWSTR checkBoxText,
                            BOOL* checked, std::function<bool()> stillAsked) {
    MessageBoxRequest request = MakeRequest(owner, text, caption, type, checkBoxText);
    request.stillAsked = std::move(stillAsked);
    const MessageBoxAnswer answer = ShowInTurn(request);
    if (checked) *checked = answer.checked ? TRUE : FALSE;
    return answer.result;
}
