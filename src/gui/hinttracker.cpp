// SPDX-License-Identifier: MIT
#include "hinttracker.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace kazoemi {

HintTracker::HintTracker(QObject* parent) : QObject(parent) {}

QString HintTracker::HintOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QString hint = w->property(kHintProperty).toString();
        if (!hint.isEmpty()) {
            return hint;
        }
        // The walk ends at the window, hint or not: a dialog's parentWidget() can be another
        // window, whose hint does not describe the dialog.
        if (w->isWindow()) {
            break;
        }
    }
    return QString();
}

void HintTracker::pointerOver(const QWidget* widget)
{
    const QString hint = HintOf(widget);
    if (hint != m_hint) {
        m_hint = hint;
        emit hintChanged(m_hint);
    }
}

bool HintTracker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
        if (watched->isWidgetType()) {
            pointerOver(static_cast<QWidget*>(watched));
        }
        break;
    case QEvent::Leave:
        // Leaving a window leaves every widget of it; leaving a child lands on its parent, which
        // the next mouse move reports.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            pointerOver(nullptr);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kazoemi
