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
};

// QMessageBox, owned by the active window of the application.
class QtMessageBoxes : public MessageBoxes {
public:
    MsgAnswer show(const QString& text, const QString& title, MsgKind kind) override;
};

// MsgBox: CP932 text and title; an empty title takes the kind's default. True for OK, Retry, Yes.
bool MsgBox(MessageBoxes& boxes, const std::string& text, const std::string& title, MsgKind kind);

}  // namespace kazoemi
