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
#include "userfile/update_user_info.hpp"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

using namespace quendix;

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

    if (line.what == request::help) show_usage(con, startup_attribute, 0);
    if (line.values.empty()) show_usage(con, startup_attribute, 1);

    const sorted_arguments sorted = sort_arguments(line.values);
    if (!sorted.refusal.empty()) {
        con.begin_failure_text();
        con.set_text_colour(white);
        con.write_text(sorted.refusal);
        con.set_text_colour(light_red);
        con.write_text("Program Aborting\n");
        failure_ending(con, startup_attribute);
    }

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

    // Held until the process ends, so that runs at once take turns.
    bool waited = false;
    const fs::directory_lock lock = fs::lock_current_directory(std::chrono::seconds(10), [&] {
        waited = true;
        show_waiting_line(con, names->user_file);
    });
    if (waited) blank_waiting_line(con);
    if (lock == fs::directory_lock::busy)
        abort_on_other_run(con, startup_attribute, names->user_file);
    if (waited) con.show_now();

    const file_handle user_file = update_user_info(con, startup_attribute, *names, sorted.values);
    rotate_files(con, startup_attribute, *names, user_file);

    con.move_cursor(35, 20);
    con.set_text_colour(light_cyan);
    con.write_text("All Done!\n\n");
    end_run(con, startup_attribute, 0);
}
