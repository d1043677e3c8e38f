// SPDX-License-Identifier: MIT
#pragma once
// Small helpers for the form's controls that several parts of the window share: radio groups read
// and set by index as the settings file numbers them, and the font-size lists' items.
#include <cstdint>

class QButtonGroup;
class QComboBox;
class QWidget;

namespace kazoemi {

inline constexpr int kFirstFontSize = 5;  // item 0 of the font-size lists
inline constexpr int kLastFontSize = 30;

// The checked button's index, -1 when no button is checked.
int RadioIndex(const QButtonGroup* group);
// A radio group given an index below -1 takes -1 (no button checked); an index at or beyond its
// count checks the last button.
void SetRadioIndex(QButtonGroup* group, int index);
// The item of a font-size list that shows `points`, or -1 (no item) for a size the list lacks.
int FontSizeItem(std::int32_t points);
// A combo box given an index outside its items is left with no item selected.
void SetComboIndex(QComboBox* combo, int index);
void SetPointSize(QWidget* widget, int points);

}  // namespace kazoemi
