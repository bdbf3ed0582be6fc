#pragma once
#include "console/screen/screen.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace quendix {

// Turns the screen into output for one kind of device. The display picks one
// at start and writes what it returns; text that another writer (standard
// error) puts on the same device goes out between the back end's own bursts,
// where the model's cursor stands. A back end that draws by calls of its own
// rather than by bytes returns no bytes.
class backend {
  public:
    virtual ~backend() = default;

    // Everything drawn so far, with the device's cursor where the model has
    // it: what must precede text that the other writer puts at the cursor.
    virtual std::string catch_up(const screen& model) = 0;
    // Everything drawn so far, shown at once: before a wait, or before work
    // that may take its time. The device is left as it was found, so that a
    // run ended or stopped after it leaves it whole. Plain text gives
    // nothing: it goes out once, whole, at the end.
    virtual std::string show_so_far(const screen& model) = 0;
    // What the other writer puts out for its text: the text in the model's
    // colours, and maybe the line feed behind it.
    virtual std::string other_text(const screen&, std::string_view text, bool line_feed) {
        std::string out(text);
        if (line_feed) out += '\n';
        return out;
    }
    // That text, at most `room_for_other_text` characters, and maybe the line
    // feed behind it, went out at the cursor; the model takes the text and
    // goes on at the next row either way.
    virtual void take_other_text(screen& model, std::string_view text, bool line_feed) = 0;
    // The last output: everything not yet out, and the device left in the
    // state it was found in.
    virtual std::string finish(const screen& model) = 0;

    // The most of the other text that can go out at once: a device that
    // would wrap or scroll it takes it a row at a time.
    virtual std::size_t room_for_other_text(const screen& model) const = 0;

    // The device was taken from us for a while (the run was stopped and the
    // shell wrote there): the next output draws every cell again.
    virtual void forget_shown() {}
};

} // namespace quendix
