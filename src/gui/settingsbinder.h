// SPDX-License-Identifier: MIT
#pragma once
// The settings file onto the form's controls and back, key by key as kSettingKeys lists them: the
// table names each key's control and how it holds its value, so a new option is a record in that
// table and nothing here.
#include <QStringView>

#include <cstdint>
#include <functional>
#include <string>

class QButtonGroup;
class QComboBox;
class QWidget;

namespace kazoemi {

struct SettingKey;

class SettingsBinder {
public:
    // The grid's column widths as the settings file sees them (a hidden column is 0 wide), which
    // the result-table page keeps.
    struct ColumnWidths {
        std::function<int(int column)> width;
        std::function<void(int column, int width)> setWidth;
        // The stored widths are not to be restored: every column gets the unrestored default.
        std::function<void()> useDefaults;
    };

    // `form` holds the controls the table names (found by object name) and is the window whose
    // corner and size the Opt keys keep; `filters` is the 設定 page's list of file patterns. Both
    // must outlive the binder.
    SettingsBinder(QWidget& form, QComboBox& filters, ColumnWidths columns);

    // Reads the file at `path` (file-system bytes) onto the controls; a missing or unreadable file
    // gives the defaults.
    void load(const std::string& path);
    // Writes the controls to `path`; throws SystemError when the file cannot be written.
    void save(const std::string& path) const;

    // The pattern entry the list holds when the settings have none.
    static const QString& DefaultFilterEntry();

private:
    void apply(const SettingKey& key, std::int32_t value);
    std::int32_t read(const SettingKey& key) const;
    // The control a key names, with `suffix` added to the name; the program stops when the
    // form has none, since the table and the form are both part of the program.
    template <typename Control>
    Control* control(const SettingKey& key, QStringView suffix = {}) const;
    QButtonGroup* radioGroup(const SettingKey& key) const;

    QWidget& m_form;
    QComboBox& m_filters;
    ColumnWidths m_columns;
};

}  // namespace kazoemi
