// SPDX-License-Identifier: MIT
#pragma once
// The program's one modal message box. The window asks for boxes through MessageBoxes, so the
// tests replace the real dialogs and read what would have been shown.
#include <QString>

#include <string>

#include "util/msgkind.h"

class QWidget;

namespace kazoemi {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows `text` under `title` (already resolved: never empty for kinds 0..6) with the icon and
    // buttons of `kind`, modally, and returns the answer; MsgAnswer::None when no box was shown.
    virtual MsgAnswer show(const QString& text, const QString& title, MsgKind kind) = 0;
    // The same box with one more button, `choice`, beside its own; true when that one was
    // chosen. Without a box of its own (the default) the box shows without it.
    virtual bool showWithChoice(const QString& text, const QString& title, MsgKind kind, const QString& choice)
    {
        (void)choice;
        show(text, title, kind);
        return false;
    }
};

// QMessageBox, owned by `owner` (the main window): centred over it and modal to it, whichever
// window is active when the box comes up (none, after a drop from another program). Without an
// owner, the active window owns it. The title is the window's title as given.
class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* owner = nullptr) : m_owner(owner) {}
    MsgAnswer show(const QString& text, const QString& title, MsgKind kind) override;
    bool showWithChoice(const QString& text, const QString& title, MsgKind kind, const QString& choice) override;

private:
    QWidget* m_owner;
};

// MsgBox: CP932 text and title; an empty title takes the kind's default. True for OK, Retry, Yes.
bool MsgBox(MessageBoxes& boxes, const std::string& text, const std::string& title, MsgKind kind);

}  // namespace kazoemi
