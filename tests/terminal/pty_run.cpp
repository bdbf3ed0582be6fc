/*
 * Runs a command on a pseudo-terminal from start to finish in one call, for tests that need only
 * the result and not a hold on the pty_session while the command runs.
 */
#include "terminal/pty_run.hpp"

#include "support/command_under_test.hpp"
#include "terminal/pty_session.hpp"

#include <utility>

namespace quendix::testing {

pty_run_result run_quendix_on_pty(const std::filesystem::path& dir,
                                  const std::vector<std::string>& args, int columns, int rows,
                                  error_stream err, bool newline_returns,
                                  const std::optional<std::string>& term,
                                  const pty_terminal& terminal) {
    std::vector<std::string> argv = quendix_command();
    // The arguments follow whatever words quendix_command() gives, which may be more than the
    // program alone.
    argv.insert(argv.end(), args.begin(), args.end());
    return run_on_pty(dir, argv, columns, rows, err, newline_returns, term, terminal);
}

pty_run_result run_on_pty(const std::filesystem::path& dir, std::vector<std::string> argv,
                          int columns, int rows, error_stream err, bool newline_returns,
                          const std::optional<std::string>& term, const pty_terminal& terminal) {
    // Options not set here, such as as_job, keep their defaults.
    pty_options options;
    options.columns = columns;
    options.rows = rows;
    options.err = err;
    options.newline_returns = newline_returns;
    options.term = term;
    options.terminal = terminal;
    pty_session session(dir, std::move(argv), options);
    // The session is local, so the result is all that outlives the call.
    return session.finish();
}

} // namespace quendix::testing
