// SPDX-License-Identifier: MIT
#include "actiontable.h"

#include <QAbstractButton>
#include <QAction>
#include <QShortcut>
#include <QWidget>

#include <utility>

namespace kazoemi {

// Binds each command's handler to a button or action found by object name under the root, and to a
// shortcut if it has one. add() wraps the handler in the guard where failures are to be shown,
// then gives control and shortcut the same callable. The controls must exist before add() runs.
ActionTable::ActionTable(QObject& root, Guard guard) : m_root(root), m_guard(std::move(guard)) {}

void ActionTable::add(std::initializer_list<Command> commands)
{
    for (const Command& command : commands) {
        m_commands.push_back(command);
        const QString name = QString::fromLatin1(command.control);
        std::function<void()> run = command.handler;
        if (command.failures == Failures::Shown) {
            // Captures copies of guard and handler, not `this`, so the connections do not rely on
            // the table.
            run = [guard = m_guard, handler = command.handler] { guard(handler); };
        }
        QObject* source = nullptr;
        if (auto* button = m_root.findChild<QAbstractButton*>(name)) {
            QObject::connect(button, &QAbstractButton::clicked, button, [run] { run(); });
            source = button;
        } else if (auto* action = m_root.findChild<QAction*>(name)) {
            QObject::connect(action, &QAction::triggered, action, [run] { run(); });
            source = action;
        } else {
            qFatal("The window's command list names a control the form does not have: %s", command.control);
        }
        if (!command.shortcut.isEmpty()) {
            auto* window = qobject_cast<QWidget*>(&m_root);
            // WindowShortcut is judged by the parent widget's window; a button can stand in when
            // the root is no widget.
            auto* shortcut = new QShortcut(command.shortcut, window != nullptr ? window : qobject_cast<QWidget*>(source));
            shortcut->setObjectName(name + QStringLiteral("Shortcut"));
            shortcut->setContext(Qt::WindowShortcut);
            QObject::connect(shortcut, &QShortcut::activated, shortcut, [run] { run(); });
        }
    }
}

}  // namespace kazoemi
