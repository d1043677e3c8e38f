// SPDX-License-Identifier: MIT
#pragma once
// The system's default beep, behind an interface so the window tests can count beeps.

namespace kazoemi {

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

// QApplication::beep().
class QtBeeper : public Beeper {
public:
    void beep() override;
};

}  // namespace kazoemi
