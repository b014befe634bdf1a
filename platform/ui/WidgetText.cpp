/*
 * Both functions test the widget kinds in the same order, top-level windows first, so text written
 * and text read back agree for each kind. Any other kind is ignored on write and reads as empty.
 */
#include "platform/ui/WidgetText.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>

// Unpolish followed by polish makes the style re-select the rules that depend on the changed
// property; update then schedules the repaint.
void Repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void SetWidgetText(QWidget* widget, const QString& text) {
    if (widget->isWindow()) {
        widget->setWindowTitle(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // A status line rewritten with its own text need not be laid out again.
        if (label->text() != text) label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
    }
}

QString WidgetText(QWidget* widget) {
    if (widget->isWindow()) return widget->windowTitle();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    return {};
}
