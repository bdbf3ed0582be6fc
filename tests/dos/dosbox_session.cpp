#include "dosbox_session.hpp"

#include "support/run_process.hpp"

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace quendix::testing {
namespace {

std::string run_name(std::size_t run) {
    std::string name = "R" + std::to_string(run);
    return name;
}

void write_dos_text(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string quoted(const std::string& argument) {
    return argument.find_first_of(" \t") == std::string::npos ? argument : '"' + argument + '"';
}

} // namespace

bool typeable_on_dos(const std::string& argument) {
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '<' || c == '>' || c == '|' || c == '%' || c == '"')
            return false;
    }
    return !argument.empty();
}

dosbox_session::dosbox_session() {
    std::filesystem::copy_file(QUENDIX_BINARY, drive_ / "QUENDIX.COM");
    std::filesystem::copy_file(QUENDIX_SCREEN_DUMP, drive_ / "SCRDUMP.COM");
    std::filesystem::copy_file(QUENDIX_UNIT_CHECKS, drive_ / "UNITS.COM");
    std::filesystem::create_directory(drive_ / "OUT");
}

std::size_t dosbox_session::add(const std::vector<std::string>& where, const std::string& program,
                                const std::vector<std::string>& args,
                                const std::vector<std::string>& before,
                                const std::vector<std::string>& after) {
    const std::size_t run = results_.size();
    results_.emplace_back();
    const std::string out = "C:\\OUT\\" + run_name(run);
    // A screen of its own for each run, in the attribute DOS starts with.
    batch_.push_back("CLS");
    batch_.insert(batch_.end(), where.begin(), where.end());
    batch_.insert(batch_.end(), before.begin(), before.end());
    std::string command = "C:\\" + program;
    for (const std::string& argument : args) command += " " + quoted(argument);
    batch_.push_back(command);
    // One redirection for each run: DOSBox opens, and empties, the file of a
    // redirection behind an IF whose condition is false.
    const std::string label = "R" + std::to_string(run) + "_";
    batch_.insert(batch_.end(),
                  {"IF ERRORLEVEL 2 GOTO " + label + "2", "IF ERRORLEVEL 1 GOTO " + label + "1",
                   "ECHO 0>" + out + ".ST", "GOTO " + label + "E", ":" + label + "1",
                   "ECHO 1>" + out + ".ST", "GOTO " + label + "E", ":" + label + "2",
                   "ECHO other>" + out + ".ST", ":" + label + "E"});
    batch_.insert(batch_.end(), after.begin(), after.end());
    batch_.push_back("C:\\SCRDUMP.COM " + out + ".SCR " + out + ".CUR");
    return run;
}

std::size_t dosbox_session::add_run(const scratch_dir& dir, const std::vector<std::string>& args,
                                    const std::vector<std::string>& before,
                                    const std::vector<std::string>& after) {
    return add_program_run(dir, "QUENDIX.COM", args, before, after);
}

std::size_t dosbox_session::add_program_run(const scratch_dir& dir, const std::string& program,
                                            const std::vector<std::string>& args,
                                            const std::vector<std::string>& before,
                                            const std::vector<std::string>& after) {
    const std::string name = "D" + std::to_string(results_.size());
    std::filesystem::create_directory_symlink(dir.path(), drive_ / name);
    return add({"C:", "CD \\" + name}, program, args, before, after);
}

void dosbox_session::mount_image(char drive, const std::filesystem::path& image) {
    mounts_.push_back(std::string("imgmount ") + drive + " \"" + image.string() + "\" -t floppy");
}

std::size_t dosbox_session::add_run_on(char drive, const std::vector<std::string>& args) {
    return add({std::string(1, drive) + ":"}, "QUENDIX.COM", args, {}, {"C:"});
}

std::optional<std::string> dosbox_session::output(const std::string& name) const {
    return drive_.read("OUT/" + name);
}

bool dosbox_session::run() {
    std::vector<std::string> batch{"@ECHO OFF"};
    batch.insert(batch.end(), batch_.begin(), batch_.end());
    write_dos_text(drive_ / "RUN.BAT", batch);
    std::vector<std::string> conf = {"[sdl]",
                                     "usescancodes=false",
                                     "[dosbox]",
                                     "memsize=4",
                                     "[cpu]",
                                     "core=normal",
                                     "cycles=max",
                                     "[mixer]",
                                     "nosound=true",
                                     "[speaker]",
                                     "pcspeaker=false",
                                     "[autoexec]",
                                     "mount c \"" + drive_.path().string() + "\""};
    conf.insert(conf.end(), mounts_.begin(), mounts_.end());
    conf.insert(conf.end(), {"c:", "call RUN.BAT", "exit"});
    write_dos_text(drive_ / "dosbox.conf", conf);

    const auto start = std::chrono::steady_clock::now();
    // No window and no sound: SDL's dummy drivers; a home of its own, where
    // DOSBox writes its default settings, so that runs at once share none. A
    // DOSBox that waits for a key (a batch job cut off by Ctrl-C asks whether
    // to go on) is stopped.
    const run_result done = run_process(
        drive_.path(), {"timeout", "120", "env", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                        "HOME=" + drive_.path().string(), QUENDIX_DOSBOX, "-conf",
                        (drive_ / "dosbox.conf").string(), "-noconsole"});
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done.status != 0) {
        failure_ = "DOSBox ended with status " + std::to_string(done.status) + ": " + done.err;
        return false;
    }
    for (std::size_t run = 0; run < results_.size(); ++run) {
        dos_run_result& r = results_[run];
        const std::string out = "OUT/" + run_name(run);
        const auto status = drive_.read(out + ".ST");
        const auto cells = drive_.read(out + ".SCR");
        const auto cursor = drive_.read(out + ".CUR");
        if (!status || !cells || cells->size() != 4000 || !cursor || cursor->size() != 2) {
            failure_ = "run " + std::to_string(run) + " left no status or screen";
            return false;
        }
        r.status = status->starts_with("0") ? 0 : status->starts_with("1") ? 1 : -1;
        r.cells = *cells;
        r.cursor_column = static_cast<unsigned char>((*cursor)[0]);
        r.cursor_row = static_cast<unsigned char>((*cursor)[1]);
    }
    return true;
}

} // namespace quendix::testing
