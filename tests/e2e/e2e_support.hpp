#pragma once
// The test-support library under the names the end-to-end tests knew it by.
#include "support/command_under_test.hpp"
#include "support/expected_screen.hpp"
#include "support/file_modes.hpp"
#include "support/run_process.hpp"
#include "support/sample.hpp"
#include "support/scratch_dir.hpp"

namespace quendix::e2e {
using namespace quendix::testing;
} // namespace quendix::e2e
