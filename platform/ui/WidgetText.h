#pragma once
// Text of the layer's widgets, and the conversions between the program's strings
// and Qt's. Nothing here knows the layer's window classes.
#include <QString>

#include "platform/core/CString.h"
#include "platform/core/TextConversion.h"

class QWidget;

// Lossless both ways: a path whose name is not valid UTF-8 shows a replacement
// character but comes back from a control with its own bytes.
inline QString ToQString(const std::wstring& text) {
    const std::u16string units = ToUtf16(text);
    return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
}
inline CString FromQString(const QString& text) {
    return FromUtf16(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

// Re-applies the style sheet after a property that it selects on has changed.
void Repolish(QWidget* widget);

// Text of any of the layer's widgets (caption, label, edit, group title, window title).
void SetWidgetText(QWidget* widget, const QString& text);
QString WidgetText(QWidget* widget);
