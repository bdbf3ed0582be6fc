#include "console/console.hpp"
#include "console/ending.hpp"
#include "driver/arguments.hpp"
#include "driver/banner.hpp"
#include "driver/usage.hpp"
#include "driver/version_line.hpp"
#include "driver/version_text.hpp"
#include "driver/waiting_line.hpp"
#include "userfile/directory_lock.hpp"
#include "userfile/file_failure.hpp"
#include "userfile/file_names.hpp"
#include "userfile/rotate_files.hpp"
#include "userfile/show_user_info.hpp"
#include "userfile/update_user_info.hpp"
#include "userfile/wait_while_held.hpp"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

using namespace quendix;

namespace {

// An argument that cannot be taken: why in white, "Program Aborting" in light
// red, then the failure ending; nothing has been looked at.
[[noreturn]] void refuse(console& con, text_attr startup_attribute, std::string_view why) {
    con.begin_failure_text();
    con.set_text_colour(white);
    con.write_text(why);
    con.set_text_colour(light_red);
    con.write_text("Program Aborting\n");
    failure_ending(con, startup_attribute);
}

} // namespace

int main(int argc, char** argv) {
    const std::string version_text = derive_version_text(revision_keyword);
    const command_line line =
        read_command_line(std::vector<std::string_view>(argv + 1, argv + argc));
    // Before the console is taken: the version is one line, never a screen.
    if (line.what == request::version) return write_version_line(version_text);

    console con = console::for_standard_output();
    const text_attr startup_attribute = con.text_attribute();
    con.set_text_background(black);
    con.clear_screen();
    draw_banner(con, version_text);

    if (line.what == request::help) show_help(con, startup_attribute);
    // A look changes nothing: a value given with it would be ignored unseen.
    if (line.what == request::show && !line.values.empty())
        refuse(con, startup_attribute, "--show takes no values\n");
    if (line.what != request::show && line.values.empty()) show_usage(con, startup_attribute);

    const sorted_arguments sorted = sort_arguments(line.values);
    if (!sorted.refusal.empty()) refuse(con, startup_attribute, sorted.refusal);

    // The banner is up before any file is looked at, however long that takes.
    con.show_now();
    const user_file_names* names = find_user_file();
    if (names == nullptr) {
        con.begin_failure_text();
        con.set_text_colour(yellow);
        con.write_text(upper_case_names.user_file);
        con.write_text(" ");
        con.set_text_colour(white);
        con.write_text("must be in the current directory\n");
        con.set_text_colour(light_red);
        con.write_text("Program Aborting\n");
        failure_ending(con, startup_attribute);
    }
    // Reads as another program of the board would: no lock, no wait.
    if (line.what == request::show) show_user_info(con, startup_attribute, *names);

    // Another run and a program holding the user file are waited for ten
    // seconds in all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Held until the process ends, so that runs at once take turns.
    bool waited = false;
    const fs::directory_lock lock =
        fs::lock_current_directory(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now()),
                                   [&] {
                                       waited = true;
                                       show_waiting_line(con, names->user_file);
                                   });
    if (waited) blank_waiting_line(con);
    if (lock == fs::directory_lock::busy)
        abort_on_other_run(con, startup_attribute, names->user_file);
    if (waited) con.show_now();
    // Looked at before the update opens the user file: from then on our own
    // handle holds it as well.
    if (!wait_while_held(names->user_file, deadline))
        abort_on_held_file(con, startup_attribute, names->user_file);

    const file_handle user_file = update_user_info(con, startup_attribute, *names, sorted.values);
    rotate_files(con, startup_attribute, *names, user_file);

    con.move_cursor(35, 20);
    con.set_text_colour(light_cyan);
    con.write_text("All Done!\n\n");
    end_run(con, startup_attribute, 0);
}
