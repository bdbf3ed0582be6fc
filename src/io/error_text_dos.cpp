#include "io/error_text.hpp"

#include "dos_runtime/dos_error.hpp"

namespace quendix {
namespace {

// DOS's own texts for its error codes, as its commands word them.
struct known_error {
    int number;
    const char* text;
};
constexpr known_error dos_errors[] = {
    {1, "Invalid function"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid handle"},
    {8, "Insufficient memory"},
    {15, "Invalid drive"},
    {19, "Write protect error"},
    {21, "Not ready"},
    {23, "Data error"},
    {25, "Seek error"},
    {26, "Unknown media type"},
    {27, "Sector not found"},
    {29, "Write fault"},
    {30, "Read fault"},
    {31, "General failure"},
    {32, "Sharing violation"},
    {33, "Lock violation"},
    {34, "Invalid disk change"},
    {36, "Sharing buffer overflow"},
    {dos::disk_full, "Insufficient disk space"},
    {50, "Network request not supported"},
    {65, "Network access denied"},
    {80, "File exists"},
    {82, "Cannot make directory entry"},
};

} // namespace

int last_error_number() {
    return dos::last_error;
}

// Every number has a text: DOS's commands name the others by number.
std::string system_error_text(int error_number) {
    for (const known_error& e : dos_errors)
        if (e.number == error_number) return e.text;
    return "Error " + std::to_string(error_number);
}

} // namespace quendix
