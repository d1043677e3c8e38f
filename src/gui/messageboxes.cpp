// SPDX-License-Identifier: MIT
#include "messageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "qtsjis.h"

namespace kazoemi {
namespace {

// Shows modal message boxes and reports which button closed them. A kind is turned into a style,
// whose icon and buttons are mapped to Qt's values; the box then runs its own event loop until
// answered, and the Qt result is mapped back. MsgBox sits on top, taking CP932 strings and
// reducing the answer to yes or no.
QMessageBox::Icon IconOf(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MsgButtons::Ok: break;
    }
    return QMessageBox::Ok;
}

// Takes the value exec() returns, which for a standard button is its StandardButton number;
// anything else becomes None.
MsgAnswer AnswerOf(int button)
{
    switch (button) {
    case QMessageBox::Ok: return MsgAnswer::Ok;
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Retry: return MsgAnswer::Retry;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    default: return MsgAnswer::None;
    }
}

}  // namespace

MsgAnswer QtMessageBoxes::show(const QString& text, const QString& title, MsgKind kind)
{
    const MsgStyle style = StyleOf(kind);
    // window() climbs to the top-level window, so an owner that is a child widget still makes the
    // whole window the parent.
    QWidget* owner = m_owner != nullptr ? m_owner->window() : QApplication::activeWindow();
    QMessageBox box(IconOf(style.icon), title, text, ButtonsOf(style.buttons), owner);
    // Plain text: a report line or a path may hold "<" and must not be read as markup.
    box.setTextFormat(Qt::PlainText);
    return AnswerOf(box.exec());
}

bool QtMessageBoxes::showWithChoice(const QString& text, const QString& title, MsgKind kind, const QString& choice)
{
    const MsgStyle style = StyleOf(kind);
    QWidget* owner = m_owner != nullptr ? m_owner->window() : QApplication::activeWindow();
    QMessageBox box(IconOf(style.icon), title, text, ButtonsOf(style.buttons), owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton* chosen = box.addButton(choice, QMessageBox::DestructiveRole);
    box.exec();
    // Compares the button itself, since exec() gives no StandardButton value for one added by
    // text. The answers of the standard buttons all come back as false.
    return box.clickedButton() == chosen;
}

// TitleFor runs before the conversion, so show() receives the title already resolved, as it
// requires.
bool MsgBox(MessageBoxes& boxes, const std::string& text, const std::string& title, MsgKind kind)
{
    return IsAffirmative(boxes.show(ToQString(text), ToQString(TitleFor(title, kind)), kind));
}

}  // namespace kazoemi
