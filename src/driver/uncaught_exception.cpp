// How the run ends when an exception is left uncaught, which only running
// out of memory can cause. The C++ library's own handler names the
// exception's type through its demangler: 51 KB more of the static command,
// 68 KiB more resident memory at every run, for a line nobody should see.
// This one says the same without the type's name, and stops as that one does;
// the build of the static command fails should the library's come back.
#include "io/write_all.hpp"

#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

[[noreturn]] void end_on_uncaught_exception() noexcept {
    using quendix::standard_error;
    using quendix::write_all;
    write_all(standard_error(), "terminate called after throwing an exception\n");
    if (const std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::exception& e) {
            write_all(standard_error(), "  what():  ");
            write_all(standard_error(), {e.what(), std::strlen(e.what())});
            write_all(standard_error(), "\n");
        } catch (...) {
        }
    }
    std::abort();
}

} // namespace

// The C++ library's hook for it, set before any code runs. Defined here, it
// keeps the linker from bringing in the library's own handler.
namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = end_on_uncaught_exception;
} // namespace __cxxabiv1
