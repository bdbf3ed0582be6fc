#pragma once
#include "console/backends/backend.hpp"
#include "console/backends/glyph_encoder.hpp"
#include "console/screen/screen.hpp"

#include <string>
#include <string_view>

namespace quendix {

// The screen as text lines, UTF-8 unless `glyphs` says otherwise: the rows
// from the first to the last that hold a non-blank character, each without
// its trailing blanks.
std::string screen_as_text(const screen& model, const glyph_encoder& glyphs = {});

// Rows `first` to `last` the same way, blank rows included; none when
// `last` is before `first`.
void append_rows_as_text(std::string& out, const screen& model, int first, int last,
                         const glyph_encoder& glyphs = {});

// Plain text that the other writer's text (standard error on the same
// terminal) joins at the cursor: the rows above it go out first, the others
// at the end, so that the other text stands in its place among them.
// Glyphs as `glyphs` encodes them: UTF-8, or a terminal's own set.
class plain_text_backend final : public backend {
  public:
    explicit plain_text_backend(glyph_encoder glyphs = {}) : glyphs_(std::move(glyphs)) {}
    // The rows not yet out above the cursor's row, then blanks up to the
    // cursor's column.
    std::string catch_up(const screen& model) override;
    // Nothing: a log must not get the rows twice.
    std::string show_so_far(const screen&) override { return {}; }
    // The other text's row counts as out.
    void take_other_text(screen& model, std::string_view text, bool line_feed) override;
    // Every row not yet out: the whole screen when nothing went out before.
    std::string finish(const screen& model) override;
    // Lines of text do not wrap: all of it at once.
    std::size_t room_for_other_text(const screen& model) const override;

  private:
    glyph_encoder glyphs_;
    int rows_out_ = 0; // the rows up to this one are out
};

} // namespace quendix
