#include "console/console.hpp"
#include "console/ending.hpp"
#include "console/failure_text.hpp"
#include "driver/arguments.hpp"
#include "driver/banner.hpp"
#include "driver/other_run.hpp"
#include "driver/usage.hpp"
#include "driver/version_line.hpp"
#include "driver/version_text.hpp"
#include "userfile/directory_lock.hpp"
#include "userfile/file_failure.hpp"
#include "userfile/file_names.hpp"
#include "userfile/rotate_files.hpp"
#include "userfile/show_user_info.hpp"
#include "userfile/unfinished_files.hpp"
#include "userfile/update_user_info.hpp"
#include "userfile/wait_while_held.hpp"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

using namespace quendix;

int main(int argc, char** argv) {
    // Before any file is made: every ending takes away what the run began.
    fs::set_up_file_endings();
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
        end_with_failure(con, startup_attribute,
                         {{white, "--show takes no values\n"}, program_aborting});
    if (line.what != request::show && line.values.empty()) show_usage(con, startup_attribute);

    const sorted_arguments sorted = sort_arguments(line.values);
    if (!sorted.refusal.empty())
        end_with_failure(con, startup_attribute, {{white, sorted.refusal}, program_aborting});

    // The banner is up before any file is looked at, however long that takes.
    con.show_so_far();
    const user_file_names* names = find_user_file();
    if (names == nullptr)
        end_with_failure(con, startup_attribute,
                         {{yellow, upper_case_names.user_file},
                          {yellow, " "},
                          {white, "must be in the current directory\n"},
                          program_aborting});
    // Reads as another program of the board would: no lock, no wait.
    if (line.what == request::show) show_user_info(con, startup_attribute, *names);

    // Another run and a program holding the user file are waited for ten
    // seconds in all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // What the wait needs, behind one reference: small enough for the
    // callback to be kept without an allocation.
    struct wait_note {
        console& con;
        const user_file_names& names;
        bool waited = false;
    } note{con, *names};
    file_handle new_file = no_file;
    const fs::turn turn = fs::take_turn(
        names->new_file, deadline,
        [&note] {
            note.waited = true;
            show_waiting_line(note.con, note.names.user_file);
        },
        new_file);
    const bool waited = note.waited;
    if (waited) blank_waiting_line(con);
    if (turn == fs::turn::busy) abort_on_other_run(con, startup_attribute, names->user_file);
    if (turn == fs::turn::failed)
        abort_on_file(con, startup_attribute, "Cannot open ", names->new_file, last_error_number());
    if (waited) con.show_so_far();
    // Looked at before the user file is opened: from then on our own handle
    // holds it as well.
    if (!wait_while_held(names->user_file, deadline))
        abort_on_held_file(con, startup_attribute, names->user_file);

    const file_handle user_file = fs::open_user_file(names->user_file, names->backup);
    if (user_file == no_file)
        abort_on_file(con, startup_attribute, "Cannot open ", names->user_file,
                      last_error_number());
    if (!fs::guard_new_file(new_file, user_file))
        abort_on_file(con, startup_attribute, "Cannot open ", names->new_file, last_error_number());
    update_user_info(con, startup_attribute, *names, sorted.values, user_file, new_file);
    rotate_files(con, startup_attribute, *names, user_file, new_file);

    con.move_cursor(35, 20);
    con.set_text_colour(light_cyan);
    con.write_text("All Done!\n\n");
    end_run(con, startup_attribute, 0);
}
