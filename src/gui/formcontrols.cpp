// SPDX-License-Identifier: MIT
#include "formcontrols.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QWidget>

namespace kazoemi {

int RadioIndex(const QButtonGroup* group)
{
    return group->checkedId();
}

void SetRadioIndex(QButtonGroup* group, int index)
{
    const int count = static_cast<int>(group->buttons().size());
    if (index >= count) {
        index = count - 1;
    }
    if (index < 0) {
        // An exclusive group never lets its checked button go; lift that for the moment.
        group->setExclusive(false);
        for (QAbstractButton* button : group->buttons()) {
            button->setChecked(false);
        }
        group->setExclusive(true);
        return;
    }
    group->button(index)->setChecked(true);
}

int FontSizeItem(std::int32_t points)
{
    // Compared before subtracting, since a stored size may be as low as INT32_MIN.
    return points >= kFirstFontSize && points <= kLastFontSize ? points - kFirstFontSize : -1;
}

void SetComboIndex(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void SetPointSize(QWidget* widget, int points)
{
    QFont font = widget->font();
    font.setPointSize(points);
    widget->setFont(font);
}

}  // namespace kazoemi
