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

    // Everything drawn so far, with the device's cursor and colours where the
    // model has them: what must precede text that the other writer puts at
    // the cursor.
    virtual std::string catch_up(const screen& model) = 0;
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
};

} // namespace quendix
