// SPDX-License-Identifier: MIT
#pragma once
// The step every decoder takes at a character boundary, and the few bytes a character or an
// escape sequence cut at the end of one piece of a file leaves for the next piece.
//
// Each decoder has a plain step function, step(p, available, atEnd), which looks at the sequence
// starting at p and says what it is: a character, an error of so many bytes (the maximal
// ill-formed subpart: the bytes that cannot be the start of anything longer), a switch of the
// decoder's state (an ISO-2022-JP escape or shift), two characters from one code (Pair), or that
// it needs more bytes than are there.
// Its fast loops do the same for the common cases inline; whatever is left at a piece's edge goes
// through the step function, byte by byte, in a PendingBytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kazoemi {

struct DecodeStep {
    // Pair: two characters of the Basic Multilingual Plane from one code (a JIS X 0213 cell that
    // is a character and a combining mark), the first in the high half of `value`.
    enum Kind : std::uint8_t { Char, Error, Switch, More, Pair };
    Kind kind;
    std::uint8_t length;  // input bytes the step takes
    std::uint32_t value;  // Char: a key, or a code point (see the decoder); Switch: the new state
};

// The start of a sequence cut at the end of a piece: at most 8 bytes.
class PendingBytes {
public:
    bool empty() const { return m_size == 0; }
    void clear() { m_size = 0; }
    void assign(const unsigned char* p, std::size_t n)
    {
        std::memcpy(m_bytes, p, n);
        m_size = n;
    }

    // Takes bytes from [p, end) one at a time until the cut sequence is decided; `take(step)` acts
    // on each step. Returns where the piece goes on.
    template <typename StepFn, typename Take>
    const unsigned char* Resume(const unsigned char* p, const unsigned char* end, StepFn step, Take take)
    {
        while (m_size > 0 && p < end) {
            m_bytes[m_size++] = *p++;
            drain(false, step, take);
        }
        return p;
    }

    // Steps through [p, stop) a sequence at a time, handing each step to `take`, until `halt()` is
    // true (the text check has turned the file away). A sequence cut by `end`, the end of the
    // piece, is kept here for the next piece, and the walk then returns `end`; otherwise it
    // returns where it stopped.
    template <typename StepFn, typename Take, typename Halt>
    const unsigned char* Walk(const unsigned char* p, const unsigned char* stop,
                              const unsigned char* end, StepFn step, Take take, Halt halt)
    {
        while (p < stop && !halt()) {
            const DecodeStep s = step(p, static_cast<std::size_t>(end - p), false);
            if (s.kind == DecodeStep::More) {
                assign(p, static_cast<std::size_t>(end - p));
                return end;
            }
            take(s);
            p += s.length;
        }
        return p;
    }

    // The file has ended: what is left is decided as it stands.
    template <typename StepFn, typename Take>
    void Finish(StepFn step, Take take)
    {
        drain(true, step, take);
    }

private:
    template <typename StepFn, typename Take>
    void drain(bool atEnd, StepFn step, Take take)
    {
        while (m_size > 0) {
            const DecodeStep s = step(m_bytes, m_size, atEnd);
            if (s.kind == DecodeStep::More) {
                return;
            }
            take(s);
            // A step may leave bytes it looked at (the byte that broke a sequence): they start
            // afresh.
            m_size -= s.length;
            std::memmove(m_bytes, m_bytes + s.length, m_size);
        }
    }

    unsigned char m_bytes[8] = {};
    std::size_t m_size = 0;
};

}  // namespace kazoemi
