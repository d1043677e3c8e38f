// SPDX-License-Identifier: MIT
#pragma once
// The window's commands in one list: each names the button or menu item (by object name) that
// gives it, what it does, an optional shortcut, and whether a failure escaping it is shown in the
// general error box. Adding a command is a row of that list.
#include <QKeySequence>
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

class QObject;

namespace kazoemi {

class ActionTable {
public:
    enum class Failures {
        Shown,  // a failure that escapes the handler comes up in the general error box
        Own,    // the handler deals with its failures itself (or has none)
    };
    struct Command {
        const char* control;  // object name of a QAbstractButton or a QAction below the root
        std::function<void()> handler;
        Failures failures = Failures::Shown;
        QKeySequence shortcut = {};  // an extra shortcut for the window as a whole
    };
    // Runs a handler so that a failure it lets out is shown: the window's guard.
    using Guard = std::function<void(const std::function<void()>& handler)>;

    // Commands are looked up below `root`, which owns them and must outlive the table.
    ActionTable(QObject& root, Guard guard);
    // Connects each command to its control's click or trigger; the program stops when a command
    // names a control the form does not have, since both are part of the program.
    void add(std::initializer_list<Command> commands);
    // The commands in the order they were added.
    const std::vector<Command>& commands() const { return m_commands; }

private:
    QObject& m_root;
    Guard m_guard;
    std::vector<Command> m_commands;
};

}  // namespace kazoemi
