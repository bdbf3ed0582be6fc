#pragma once
#include "console/console.hpp"

#include <initializer_list>
#include <string_view>

namespace quendix {

// One run of a failure text in one colour; or, where `system_report` is set,
// the place of "Program Return: " and the system's text for the error.
struct failure_fragment {
    colour colour_of_text;
    std::string_view text;
    bool system_report = false;
};

inline constexpr failure_fragment system_report{light_red, {}, true};
inline constexpr failure_fragment program_aborting{light_red, "Program Aborting\n"};

// Every failure but the usage screen ends here: the fragments in turn from
// column 20 of the second row below everything drawn, then the failure
// ending. `error_number` is the error that a system report tells of.
[[noreturn]] void end_with_failure(console& con, text_attr startup_attribute,
                                   std::initializer_list<failure_fragment> text,
                                   int error_number = 0);

} // namespace quendix
