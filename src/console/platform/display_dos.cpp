#include "console/platform/display.hpp"

#include "console/backends/text_memory_backend.hpp"
#include "console/system_report.hpp"
#include "dos_runtime/dos_calls.hpp"
#include "io/error_text.hpp"
#include "io/write_all.hpp"

#include <string>

namespace quendix {
namespace {

// The screen as a DOS text of code page 437 bytes, CR LF ended lines, for
// standard output sent to a file or a device other than the console
// (> LOG.TXT): the rows from the first to the last one used, without
// trailing blanks, as TYPE and EDIT show them.
class dos_text_backend final : public backend {
  public:
    std::string catch_up(const screen&) override { return {}; }
    std::string show_so_far(const screen&) override { return {}; }
    void take_other_text(screen& model, std::string_view text, bool) override {
        model.write(text);
        model.write("\n");
    }
    std::string finish(const screen& model) override {
        std::string text;
        const int first = model.first_used_row();
        if (first == 0) return text;
        for (int row = first; row <= model.last_used_row(); ++row) {
            text += model.row_chars(row).substr(0, static_cast<std::size_t>(model.row_length(row)));
            text += "\r\n";
        }
        return text;
    }
    std::size_t room_for_other_text(const screen&) const override { return std::string_view::npos; }
};

// Whether the handle is the console (the CON device's output).
bool is_console(file_handle file) {
    dos::registers r;
    r.ax = 0x4400;
    r.bx = static_cast<std::uint16_t>(file);
    r = dos::int21(r);
    return !r.carry && (r.dx & 0x82) == 0x82;
}

} // namespace

struct display::state {
    std::unique_ptr<backend> output;
    bool report_among_output = false; // standard error is the same screen
    std::uint8_t startup = 0x07;
};

display::display(std::unique_ptr<state> s) : state_(std::move(s)) {}
display::display(display&&) noexcept = default;
display& display::operator=(display&&) noexcept = default;
display::~display() = default;

display display::for_standard_output() {
    auto s = std::make_unique<state>();
    // The text modes of 80 columns: 2 and 3 (colour adapters), 7 (monochrome).
    dos::registers mode;
    mode.ax = 0x0F00;
    mode = dos::int10(mode);
    const int number = mode.ax & 0x7F;
    const bool text_mode = (number == 2 || number == 3 || number == 7) && (mode.ax >> 8) == 80;
    if (is_console(standard_output()) && text_mode) {
        const std::uint8_t page = dos::peek8(dos::bios_data, dos::bios_page);
        // The attribute of the cell under the cursor, without its blink.
        dos::registers under_cursor;
        under_cursor.ax = 0x0800;
        under_cursor.bx = static_cast<std::uint16_t>(page << 8);
        under_cursor = dos::int10(under_cursor);
        s->startup = static_cast<std::uint8_t>((under_cursor.ax >> 8) & 0x7F);
        s->output = std::make_unique<text_memory_backend>(
            number == 7 ? 0xB000 : 0xB800, dos::peek16(dos::bios_data, dos::bios_page_offset), page,
            s->startup);
        s->report_among_output = is_console(standard_error());
    } else {
        s->output = std::make_unique<dos_text_backend>();
    }
    return display(std::move(s));
}

int display::rows() const {
    return screen_rows;
}

text_attr display::startup_attribute() const {
    return text_attr{state_->startup};
}

void display::report_system_error(screen& model, int error_number) {
    const std::string report = "Program Return: " + error_text(error_number);
    if (!state_->report_among_output) {
        write_all(standard_error(), report + "\n");
        return;
    }
    // DOS writes it at the cursor, placed first where the model has it; a
    // row at a time, so that DOS never wraps it.
    backend& output = *state_->output;
    place_report_among_rows(
        output, model, report, [&](std::string_view line, std::size_t, bool last) {
            output.catch_up(model);
            write_all(standard_error(), last ? std::string(line) + "\n" : std::string(line));
        });
}

void display::show_so_far(const screen& model) {
    write_all(standard_output(), state_->output->show_so_far(model));
}

void display::finish(const screen& model) {
    write_all(standard_output(), state_->output->finish(model));
}

} // namespace quendix
