#pragma once
// For the tests linked with the console library.
#include "console/backends/glyph_encoder.hpp"

#include <string>
#include <string_view>

namespace quendix::testing {

// The bytes the encoder gives for code page 437 bytes, each glyph's in turn;
// the line-drawing set's letters as they are, without the switches to it.
inline std::string encoded(const glyph_encoder& glyphs, std::string_view cp437) {
    std::string out(4 * cp437.size() + 1, '\0');
    out.resize(static_cast<std::size_t>(glyphs.put(cp437, out.data()) - out.data()));
    return out;
}

} // namespace quendix::testing
