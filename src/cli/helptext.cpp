// SPDX-License-Identifier: MIT
#include "helptext.h"

#include <algorithm>

namespace kazoemi {

// Fills each line with as many words as fit, counting width in bytes; a space that ends a line
// gives way to the line break.
std::string wrapped(const std::string& text, std::size_t width)
{
    std::string out;
    std::size_t lineLength = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t space = std::min(text.find(' ', start), text.size());
        const std::size_t wordLength = space - start;
        // With width 10, "aaaa bbbb" takes 4 + 1 + 4 = 9; another "cccc" would make 14, so it
        // starts a line.
        if (lineLength > 0 && lineLength + 1 + wordLength > width) {
            out += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            out += ' ';
            ++lineLength;
        }
        out.append(text, start, wordLength);
        lineLength += wordLength;
        start = space + 1;
    }
    return out;
}

}  // namespace kazoemi
