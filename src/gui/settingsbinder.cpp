// SPDX-License-Identifier: MIT
#include "settingsbinder.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "formcontrols.h"
#include "qtsjis.h"
#include "shell/appsettings.h"

namespace kazoemi {
namespace {

// A window edge is applied as stored, off every screen too, but within the range of Qt's widget
// sizes: Qt adds the frame and the size to it, and an edge near the int limit wraps round to the
// far end of the range.
constexpr int kMaxWindowEdge = QWIDGETSIZE_MAX;

}  // namespace

SettingsBinder::SettingsBinder(QWidget& form, QComboBox& filters, ColumnWidths columns)
    : m_form(form), m_filters(filters), m_columns(std::move(columns))
{
}

const QString& SettingsBinder::DefaultFilterEntry()
{
    static const QString entry = QStringLiteral("テキスト (*.txt)|*.txt");
    return entry;
}

void SettingsBinder::load(const std::string& path)
{
    const AppSettings s = ReadSettings(path);
    for (const SettingKey& key : kSettingKeys) {
        // The stored widths are used only when the settings say they are to be restored.
        if (key.control == SettingControl::ColumnWidth && !s.SetSize) {
            continue;
        }
        apply(key, key.field.get(s));
    }
    if (!s.SetSize) {
        m_columns.useDefaults();
    }
    m_filters.clear();
    // The file's entries, which reading leaves without empty ones.
    for (const std::string& entry : s.Filters) {
        m_filters.addItem(ToQString(entry));
    }
    if (m_filters.count() == 0) {
        m_filters.addItem(DefaultFilterEntry());
    }
    m_filters.setCurrentIndex(-1);  // the edit field starts empty
}

void SettingsBinder::save(const std::string& path) const
{
    AppSettings s;
    for (const SettingKey& key : kSettingKeys) {
        key.field.set(s, read(key));
    }
    for (int i = 0; i < m_filters.count(); ++i) {
        s.Filters.push_back(ToSjis(m_filters.itemText(i)));
    }
    WriteSettings(path, s);
}

template <typename Control>
Control* SettingsBinder::control(const SettingKey& key, QStringView suffix) const
{
    QString name = QString::fromLatin1(key.controlName.data(), static_cast<qsizetype>(key.controlName.size()));
    name.append(suffix);
    auto* found = m_form.findChild<Control*>(name);
    if (found == nullptr) {
        // The settings table and the form disagree: a fault of the program, never of the file.
        qFatal("The settings table names a control the form does not have: %s", qPrintable(name));
    }
    return found;
}

QButtonGroup* SettingsBinder::radioGroup(const SettingKey& key) const
{
    // The buttons of radio group X are X0, X1, ... inside the group box X; the window joined them
    // in a QButtonGroup.
    return control<QRadioButton>(key, u"0")->group();
}

void SettingsBinder::apply(const SettingKey& key, std::int32_t value)
{
    QWidget& window = m_form;
    switch (key.control) {
    case SettingControl::WindowTop:
        window.move(window.x(), std::clamp(value, -kMaxWindowEdge, kMaxWindowEdge));
        break;
    case SettingControl::WindowLeft:
        window.move(std::clamp(value, -kMaxWindowEdge, kMaxWindowEdge), window.y());
        break;
    case SettingControl::WindowWidth:
        // No wider than a screen can show; PlaceRestoredWindow fits it to its screen.
        window.resize(std::clamp(value, window.minimumWidth(), kMaxWindowEdge), window.height());
        break;
    case SettingControl::WindowHeight:
        window.resize(window.width(), std::clamp(value, window.minimumHeight(), kMaxWindowEdge));
        break;
    case SettingControl::FontSizeList:
        SetComboIndex(control<QComboBox>(key), FontSizeItem(value));
        break;
    case SettingControl::ComboIndex:
        SetComboIndex(control<QComboBox>(key), value);
        break;
    case SettingControl::ComboData: {
        // A value no item carries leaves no item selected; the run then reads Shift_JIS.
        auto* combo = control<QComboBox>(key);
        combo->setCurrentIndex(combo->findData(value));
        break;
    }
    case SettingControl::CheckBox:
        // A change runs the box's reaction (Ck_Ascii and Ck_Zenkaku enable their children).
        control<QCheckBox>(key)->setChecked(value != 0);
        break;
    case SettingControl::MenuCheck:
        control<QAction>(key)->setChecked(value != 0);
        break;
    case SettingControl::RadioGroup:
        SetRadioIndex(radioGroup(key), value);
        break;
    case SettingControl::ColumnWidth:
        m_columns.setWidth(static_cast<int>(key.field.column()), value);
        break;
    }
}

std::int32_t SettingsBinder::read(const SettingKey& key) const
{
    const QWidget& window = m_form;
    switch (key.control) {
    case SettingControl::WindowTop:
        return window.y();
    case SettingControl::WindowLeft:
        return window.x();
    // A maximized window keeps the size it goes back to.
    case SettingControl::WindowWidth:
        return window.isMaximized() || window.isFullScreen() ? window.normalGeometry().width() : window.width();
    case SettingControl::WindowHeight:
        return window.isMaximized() || window.isFullScreen() ? window.normalGeometry().height() : window.height();
    case SettingControl::FontSizeList:
        // No item selected reads as 4.
        return control<QComboBox>(key)->currentIndex() + kFirstFontSize;
    case SettingControl::ComboIndex:
        return control<QComboBox>(key)->currentIndex();
    case SettingControl::ComboData: {
        const QVariant value = control<QComboBox>(key)->currentData();
        return value.isValid() ? value.toInt() : 0;
    }
    case SettingControl::CheckBox:
        return control<QCheckBox>(key)->isChecked() ? 1 : 0;
    case SettingControl::MenuCheck:
        return control<QAction>(key)->isChecked() ? 1 : 0;
    case SettingControl::RadioGroup:
        return RadioIndex(radioGroup(key));
    case SettingControl::ColumnWidth:
        return m_columns.width(static_cast<int>(key.field.column()));
    }
    return 0;
}

}  // namespace kazoemi
