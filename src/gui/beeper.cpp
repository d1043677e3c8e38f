// SPDX-License-Identifier: MIT
#include "beeper.h"

#include <QApplication>

namespace kazoemi {

void QtBeeper::beep()
{
    QApplication::beep();
}

}  // namespace kazoemi
