#include "platform/ui/Dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/QtWindows.h"
#include "platform/ui/ResourceImages.h"
#include "platform/ui/UiThread.h"

namespace {

QRect PixelRect(int x, int y, int cx, int cy) {
    int left = DialogUnitsToPixelsX(x), top = DialogUnitsToPixelsY(y);
    int right = DialogUnitsToPixelsX(x + cx), bottom = DialogUnitsToPixelsY(y + cy);
    return QRect(left, top, right - left, bottom - top);
}

// Makes the widget of one template control; null for an unknown kind.
QWidget* MakeControl(const DialogControlTemplate& c, QWidget* parent) {
    QString text = ToQString(c.text);
    QWidget* w = nullptr;
    if (c.kind == "BITMAP" || c.kind == "ICON") {
        auto* label = new QLabel(parent);
        UINT imageId = static_cast<UINT>(c.text.empty() ? 0 : std::wcstoul(c.text.c_str(), nullptr, 10));
        label->setPixmap(LoadResourcePixmap(imageId, c.kind == "BITMAP" ? RT_BITMAP : RT_ICON));
        label->setProperty("picture", true);
        w = label;
    } else if (c.kind == "LTEXT") {
        auto* label = new QLabel(text, parent);
        label->setWordWrap(false);
        w = label;
    } else if (c.kind == "GROUPBOX") {
        w = new QGroupBox(text, parent);
    } else if (c.kind == "RADIO") {
        auto* radio = new CAutoRadioButton(parent);
        radio->setText(text);
        w = radio;
    } else if (c.kind == "CHECKBOX") {
        w = new CCheckBox(text, parent);
    } else if (c.kind == "EDIT") {
        auto* edit = new QLineEdit(parent);
        edit->setText(text);
        w = edit;
    } else if (c.kind == "PUSHBUTTON") {
        auto* button = new CPageButton(parent);
        button->setText(text);
        button->setFocusPolicy(Qt::TabFocus);
        w = button;
    } else if (c.kind == "PROGRESS") {
        w = new CProgressBarWidget(parent);
    } else if (c.kind == "LISTVIEW") {
        w = CreateListViewWidget(c.style, parent);
        w->setProperty("listStyle", static_cast<uint>(c.style));
    }
    if (!w) return nullptr;
    w->setProperty("kind", QString::fromStdString(c.kind));
    QRect rect = PixelRect(c.x, c.y, c.cx, c.cy);
    // Radio buttons, check boxes and labels keep their template place but may run
    // past its right edge: this font is wider than the one the rectangles were made for.
    if (c.kind == "RADIO" || c.kind == "CHECKBOX" || c.kind == "LTEXT")
        rect.setWidth(std::max(rect.width(), w->sizeHint().width()));
    w->setGeometry(rect);
    // Where the template put it, for buttons that widen with their captions.
    if (c.kind == "PUSHBUTTON") {
        w->setProperty("templateX", rect.x());
        w->setProperty("templateWidth", rect.width());
    }
    return w;
}

// The object that answers the messages of a control of that kind.
std::unique_ptr<CWnd> MakeControlObject(const std::string& kind) {
    if (kind == "PUSHBUTTON" || kind == "RADIO" || kind == "CHECKBOX") return std::make_unique<CButton>();
    if (kind == "PROGRESS") return std::make_unique<CProgressCtrl>();
    if (kind == "LISTVIEW") return std::make_unique<CListCtrl>();
    if (kind == "EDIT") return std::make_unique<CEdit>();
    return std::make_unique<CStatic>();
}

std::vector<CDialog*>& ModalDialogs() {
    static std::vector<CDialog*> dialogs;
    return dialogs;
}

}  // namespace

CDialog* CDialog::GetInnermostModalDialog() { return ModalDialogs().empty() ? nullptr : ModalDialogs().back(); }

// ---- CDialog ----
CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
    OnUiThread([&] {
        if (auto* window = dynamic_cast<CDialogWindow*>(m_widget.data())) {
            // The window and the windows of the pages it owns go with the object.
            window->DetachDialog();
            OnWindowDestroyed();
            delete window;
        }
        m_items.clear();
    });
}

void CDialog::OnWindowDestroyed() {
    for (auto& item : m_items) {
        item.second->m_widget = nullptr;
        item.second->ReleaseHandle();
    }
    m_widget = nullptr;
    ReleaseHandle();
    if (m_pModalLoop) m_pModalLoop->exit(-1);
}

BOOL CDialog::CreateFromTemplate(CWnd* owner, bool modal) {
    auto dialogTemplate = LoadDialogTemplate(m_nIDTemplate);
    if (!dialogTemplate) return FALSE;
    if (m_widget) return FALSE;  // one window per object at a time
    InstallKeyFilter();

    QWidget* ownerWidget = owner ? owner->GetWidget() : nullptr;
    auto* window = new CDialogWindow(this, ownerWidget, [this] { OnWindowDestroyed(); });
    window->setFixedSize(DialogUnitsToPixelsX(dialogTemplate->cx), DialogUnitsToPixelsY(dialogTemplate->cy));
    window->setProperty("bordered", (dialogTemplate->style & WS_BORDER) != 0);
    // The first page's modal run serves the whole program: every later page is a
    // modeless window in its loop. At the toolkit's level it holds no window, so
    // that the help window beside the wizard stays usable; a run inside it (the
    // About box) holds every other window while it is open.
    if (modal && !ModalDialogs().empty()) window->setWindowModality(Qt::ApplicationModal);
    BindNewHandle(window, 0);
    window->m_handles.push_back(m_hWnd);

    m_items.clear();
    for (const DialogControlTemplate& c : dialogTemplate->controls) {
        QWidget* w = MakeControl(c, window);
        if (!w || c.id == -1) continue;
        std::unique_ptr<CWnd> wrapper = MakeControlObject(c.kind);
        wrapper->BindNewHandle(w, c.id);
        wrapper->m_pOwnerPage = this;
        window->m_handles.push_back(wrapper->m_hWnd);
        HWND controlHandle = wrapper->m_hWnd;
        int id = c.id;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            QObject::connect(button, &QAbstractButton::clicked, window, [window, button, id, controlHandle] {
                auto* pageButton = dynamic_cast<CPageButton*>(button);
                if (pageButton && pageButton->m_beforeClick && !pageButton->m_beforeClick()) return;
                window->NotifyClicked(id, controlHandle);
            });
        }
        m_items[c.id] = std::move(wrapper);
    }

    // Where the owner stands, so that the wizard seems to stay in one place; a
    // window without an owner starts in the middle of the screen.
    if (ownerWidget) {
        window->move(ownerWidget->pos());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }

    if (!OnInitDialog()) {
        // The set-up's result only decides the focus, as in the system's dialogs.
    }
    if ((dialogTemplate->style & WS_VISIBLE) && m_widget) m_widget->show();
    return m_widget ? TRUE : FALSE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    return OnUiThread([&]() -> BOOL {
        m_nIDTemplate = templateId;
        if (parent) m_pParentWnd = parent;
        return CreateFromTemplate(m_pParentWnd, false);
    });
}

INT_PTR CDialog::DoModal() {
    return OnUiThread([&]() -> INT_PTR {
        m_nModalResult = -1;
        QEventLoop loop;
        m_pModalLoop = &loop;
        if (!CreateFromTemplate(m_pParentWnd, true)) {
            m_pModalLoop = nullptr;
            return -1;
        }
        if (m_widget && !m_widget->isVisible() && m_nModalResult == -1) m_widget->show();
        int code = 0;
        if (m_nModalResult == -1 && m_widget) {
            ModalDialogs().push_back(this);
            code = RunModalLoop(loop);
            std::erase(ModalDialogs(), this);
        }
        m_pModalLoop = nullptr;
        if (auto* window = dynamic_cast<CDialogWindow*>(m_widget.data())) {
            window->DetachDialog();
            OnWindowDestroyed();
            delete window;
        }
        return code == -1 && m_nModalResult == -1 ? -1 : m_nModalResult;
    });
}

void CDialog::EndDialog(int result) {
    OnUiThread([&] {
        m_nModalResult = result;
        if (m_pModalLoop) {
            m_pModalLoop->exit(0);
        } else if (m_widget) {
            m_widget->hide();
        }
    });
}

BOOL CDialog::DestroyWindow() {
    return OnUiThread([&]() -> BOOL {
        auto* window = dynamic_cast<CDialogWindow*>(m_widget.data());
        if (!window) return FALSE;
        // A handler of this very window may be running: the widget goes once it has
        // returned, but the page counts as without a window at once.
        window->hide();
        window->DetachDialog();
        OnWindowDestroyed();
        window->deleteLater();
        return TRUE;
    });
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

CWnd* CDialog::GetDlgItem(int id) const {
    return OnUiThread([&]() -> CWnd* {
        auto it = m_items.find(id);
        return it == m_items.end() || !it->second->m_widget ? nullptr : it->second.get();
    });
}

CWnd* CDialog::GetParent() const {
    return OnUiThread([&]() -> CWnd* { return m_pParentWnd && m_pParentWnd->GetWidget() ? m_pParentWnd : nullptr; });
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    if (msg->wParam == VK_RETURN) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return TRUE;
    }
    if (msg->wParam == VK_ESCAPE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    return FALSE;
}

const CMessageMap* CDialog::GetThisMessageMap() {
    static const CMessageMap map{CWnd::GetThisMessageMap(), {}};
    return &map;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDOK) OnOK();
            else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDCANCEL) OnCancel();
            return 0;
        case WM_CLOSE:
            return SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        case WM_SETICON: {
            QWidget* w = m_widget.data();
            if (!w) return 0;
            QVariant old = w->property(wParam == ICON_BIG ? "bigIcon" : "smallIcon");
            w->setProperty(wParam == ICON_BIG ? "bigIcon" : "smallIcon", QVariant::fromValue<qulonglong>(lParam));
            w->setWindowIcon(IconFromHandle(reinterpret_cast<HICON>(lParam)));
            return static_cast<LRESULT>(old.toULongLong());
        }
        case WM_SETTEXT:
            if (m_widget) m_widget->setWindowTitle(ToQString(lParam ? reinterpret_cast<const wchar_t*>(lParam) : L""));
            return TRUE;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CBCGPDialog::EnableVisualManagerStyle(BOOL enable, BOOL, const void*) {
    OnUiThread([&] {
        if (!m_widget) return;
        m_widget->setProperty("themed", enable != FALSE);
        Repolish(m_widget.data());
        for (QWidget* child : m_widget->findChildren<QWidget*>()) Repolish(child);
    });
}
