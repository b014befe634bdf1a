#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/ui/QtWindows.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/Wnd.h"

namespace {
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

MessageBoxAnswer ShowBox(const MessageBoxRequest& request) {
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
    box.exec();
    MessageBoxAnswer answer;
    // Closing a Yes/No box by the window's close button answers No, as the
    // system's box does where it has no Cancel.
    answer.result = (request.type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
    if ((request.type & MB_TYPEMASK) == MB_OK) answer.result = IDOK;
    for (const Choice& choice : choices)
        if (box.clickedButton() == choice.button) answer.result = choice.result;
    answer.checked = check && check->isChecked();
    return answer;
}
}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int BCGPMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    MessageBoxRequest request{owner, CString(text), CString(caption), type, CString()};
    return OnUiThread([&]() -> int { return ShowBox(request).result; });
}

int BCGPMessageBoxWithCheck(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, LPCWSTR checkBoxText,
                            BOOL* checked) {
    MessageBoxRequest request{owner, CString(text), CString(caption), type, CString(checkBoxText)};
    MessageBoxAnswer answer = OnUiThread([&]() -> MessageBoxAnswer { return ShowBox(request); });
    if (checked) *checked = answer.checked ? TRUE : FALSE;
    return answer.result;
}
