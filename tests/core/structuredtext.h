// SPDX-License-Identifier: MIT
#pragma once
// Seeded random text for the scan tests, shaped to reach every path of the block loops.
#include <array>
#include <cstddef>
#include <random>
#include <string>

namespace kazoemi::testing {

// Text made of runs, so that whole 64-byte blocks of each kind occur: ASCII lines, double-byte
// runs whose trail bytes are often in the lead range, kana with marks, lone lead-range bytes
// (which shift the pairing of everything after them), and now and then a broken sequence.
inline std::string structuredText(std::mt19937& rng, std::size_t size)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto byte = [](int b) { return static_cast<char>(b); };
    auto at = [](int i) { return static_cast<std::size_t>(i); };
    std::string t;
    while (t.size() < size) {
        switch (pick(0, 9)) {
        case 0:
        case 1:  // an ASCII run, with line ends
            for (int n = pick(1, 150); n > 0; --n) {
                t += pick(0, 15) == 0 ? '\n' : byte(pick(0x20, 0x7E));
            }
            break;
        case 2:
        case 3:
        case 4:  // double-byte characters
            for (int n = pick(1, 70); n > 0; --n) {
                t += byte(pick(0, 1) ? pick(0x81, 0x9F) : pick(0xE0, 0xFC));
                t += byte(pick(0, 2) == 0 ? pick(0x40, 0x7E) : pick(0x80, 0xFC));
            }
            break;
        case 5:  // half-width kana, marks after kana that take them and after those that do not
            for (int n = pick(1, 20); n > 0; --n) {
                t += byte(pick(0, 3) == 0 ? pick(0xDE, 0xDF) : pick(0xA1, 0xDD));
            }
            break;
        case 6:  // a run of lead-range bytes of any length
            for (int n = pick(1, 9); n > 0; --n) {
                t += byte(pick(0, 1) ? pick(0x81, 0x9F) : pick(0xE0, 0xFC));
            }
            break;
        case 7:  // control codes and bytes passed over
            t += byte(std::array{0x00, 0x09, 0x0A, 0x0D, 0x1A, 0x7F, 0x80, 0xA0, 0xFD, 0xFE, 0xFF}[at(pick(0, 10))]);
            break;
        case 8:  // a lead byte with a bad second byte, sometimes a line feed
            t += byte(pick(0x81, 0x9F));
            t += byte(pick(0, 1) ? 0x0A : std::array{0x00, 0x20, 0x3F, 0xFD, 0xFF}[at(pick(0, 4))]);
            break;
        default:  // kana right before a lead-range run: a mark after it may or may not pair
            t += byte(pick(0xCA, 0xCE));
            t += byte(pick(0xDE, 0xDF));
            t += byte(0x82);
            t += byte(pick(0x9F, 0xF1));
            break;
        }
    }
    t.resize(size);
    return t;
}

}  // namespace kazoemi::testing
