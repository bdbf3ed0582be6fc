#pragma once
#include "console/backends/backend.hpp"

#include <cstdint>

namespace quendix {

// Draws the screen straight into the PC's text memory, cell by cell with
// its attribute, as DOS programs do; the cursor goes where the model has it
// through the BIOS. It returns no bytes.
class text_memory_backend final : public backend {
  public:
    // `segment` and `offset` are where the page shown starts (B800:0000 on a
    // colour adapter's first page), `startup` the attribute of the start.
    text_memory_backend(std::uint16_t segment, std::uint16_t offset, std::uint8_t page,
                        std::uint8_t startup)
        : segment_(segment), offset_(offset), page_(page), startup_(startup) {}

    std::string catch_up(const screen& model) override;
    std::string show_so_far(const screen& model) override { return catch_up(model); }
    // DOS wrote the text at the cursor; the model takes it and goes on at
    // the next row.
    void take_other_text(screen& model, std::string_view text, bool line_feed) override;
    // Up to date, the cursor at the start of the row below everything drawn,
    // and from its row down the screen in the attribute of the start, so
    // that the prompt and what follows it come in the colours they had.
    std::string finish(const screen& model) override;
    // Up to the last column but one of the cursor's row: DOS would wrap it.
    std::size_t room_for_other_text(const screen& model) const override;

  private:
    void place_cursor(int column, int row) const;

    std::uint16_t segment_;
    std::uint16_t offset_;
    std::uint8_t page_;
    std::uint8_t startup_;
};

} // namespace quendix
