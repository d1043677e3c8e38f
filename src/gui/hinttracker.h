// SPDX-License-Identifier: MIT
#pragma once
// The status line's hints: the hint of the widget under the mouse pointer or of its nearest
// ancestor that has one. Hints are the dynamic property "hint" (no pop-up tips are shown).
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace kazoemi {

inline constexpr const char* kHintProperty = "hint";

class HintTracker : public QObject {
    Q_OBJECT
public:
    explicit HintTracker(QObject* parent = nullptr);

    // The hint shown for `widget`: its own or its nearest ancestor's; empty for nullptr.
    static QString HintOf(const QWidget* widget);

    // The pointer is now over `widget` (nullptr: over no widget of the program). Emits
    // hintChanged only when the hint differs from the last one, so a status text written in
    // between stays until the pointer reaches a place with another hint.
    void pointerOver(const QWidget* widget);

    const QString& currentHint() const { return m_hint; }

signals:
    void hintChanged(const QString& hint);

protected:
    // Installed on the application: mouse moves reach application filters even over widgets
    // without mouse tracking.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_hint;
};

}  // namespace kazoemi
