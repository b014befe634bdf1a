#pragma once
// Text of the layer's widgets, and the conversions between the program's strings
// and Qt's. Nothing here knows the layer's window classes.
#include <QString>

#include "platform/core/CString.h"

class QWidget;

inline QString ToQString(const std::wstring& text) { return QString::fromStdWString(text); }
inline CString FromQString(const QString& text) { return CString(text.toStdWString()); }

// Re-applies the style sheet after a property that it selects on has changed.
void Repolish(QWidget* widget);

// Text of any of the layer's widgets (caption, label, edit, group title, window title).
void SetWidgetText(QWidget* widget, const QString& text);
QString WidgetText(QWidget* widget);
