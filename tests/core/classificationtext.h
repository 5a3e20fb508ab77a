// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Element text shaped like a real classification, for tests that need many lines of it.

#include "formats/elementtext.h"

#include <cstddef>
#include <string>

namespace settree::testing {

// count lines of element text: roots R0, R1, ... each with dotted codes five levels below it
// ("R7.1.2.3"), every element with a description in UTF-8.
inline TextLines ClassificationLines(int count) {
    TextLines lines;
    lines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int depth = i % 6;
        std::string line(3 * static_cast<size_t>(depth), ' ');
        line += "\"R" + std::to_string(i / 6);
        for (int level = 1; level <= depth; ++level)
            line += "." + std::to_string(level);
        line += "\" \"Regi\xC3\xB3n n\xC3\xBamero " + std::to_string(i) +
                " \xE2\x80\x93 \xC3\x96sterreich\"";
        lines.push_back(line);
    }
    return lines;
}

} // namespace settree::testing
