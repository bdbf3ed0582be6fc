#pragma once
// The calls on files that differ between platforms: one implementation for
// POSIX systems, one for Windows and one for DOS. Every call that fails
// leaves its reason for last_error_number().
#include "io/error_text.hpp"
#include "io/write_all.hpp"

#include <cstddef>
#include <cstdint>

namespace quendix::fs {

// Whether an entry of that name is present; a name whose presence cannot be
// told (the directory unreadable) counts as present, so that the open that
// follows reports the real cause.
bool entry_exists(const char* name);

// The user file, for reading. Only a regular file will do: a directory or a
// device would fail later or block, and the rename would install it. A link
// under the name is refused, not followed, and so is a file with a second
// name (too many links) other than `backup` beside it: that name may be
// anybody's file elsewhere, hard-linked here to be read by us.
file_handle open_user_file(const char* name, const char* backup);

// The new file, which is also this run's turn in the directory: made here
// and now under the name, with no permission bits, or not at all, so that
// whatever stands there already (another run's file, a leftover, a planted
// link) is never opened. Open for reading and writing; on POSIX systems it
// carries a write lock for as long as it is open, which tells runs of this
// machine that its maker still runs. `taken`: the name is in use.
enum class claim { made, taken, failed };
claim claim_new_file(const char* name, file_handle& file);

// The new file guarded as the open user file is (which may hold a password):
// the user file's access list, its permission bits and for root its owner,
// or on Windows its access list, before any data goes in.
bool guard_new_file(file_handle new_file, file_handle user_file);

// What another run's new file looked like, to tell later whether it changed.
struct file_sight {
    std::uint64_t id[6] = {};
    bool operator==(const file_sight&) const = default;
};

// What stands under the new file's name of another run.
enum class leftover {
    none,    // nothing: the name is free again
    removed, // a file whose maker has surely ended, now removed
    in_use,  // the file of a run that surely still runs
    young,   // a file just made: its maker may not have locked it yet
    unsure,  // this file system cannot tell whether its maker still runs
    planted, // not a file a run makes (a link, a directory, a device)
};
leftover look_at_leftover(const char* name, file_sight& sight);

// A digest of the bytes under the name, and of their count, to tell later
// whether they are still those; false where they cannot be read.
bool digest_of(const char* name, std::uint64_t& digest);

// Removes the file under the name if it is still exactly as `sight` saw it.
bool remove_if_unchanged(const char* name, const file_sight& sight);

// Whether a run's new file here is held by something that ends only with
// the run (a lock or a share mode that this file system carries), so that
// no other run takes the turn over however long the run is held up.
bool turn_kept_while_running();

// Gives the open file a new change time, so that every waiting run sees it
// changed and counts its patience from now. Where runs do not watch each
// other's files (Windows) it does nothing.
bool touch_file(file_handle file);

// Another handle of the same open file, closed on its own.
file_handle duplicate(file_handle file);

// Whether `name` holds the very bytes of the open file, as far as the run
// read or wrote them through its handle, its size, and, with `same_mode`,
// the permission bits it has. Where the file system's identities hold, the
// open file itself under the name tells, without reading; `same_mode` is
// for our own new file, which is never copied, so only it counts there.
bool holds_bytes_of(const char* name, file_handle file, bool same_mode);

// Removes the file under the name where it is still the open file, without
// a doubt; safe in a signal handler.
bool remove_if_same(const char* name, file_handle file);

// Up to `size` bytes; 0 at the end of the file, -1 on failure.
long read_some(file_handle file, char* buffer, std::size_t size);
// Whether `size` more bytes fit in the file's file system without the blocks
// it keeps for root, so that a run as root stops where anybody else's would.
// `room` is what the last look found, at most a MiB, and shrinks by `size`;
// the space is looked at again only when `size` does not fit in it. Fails
// with "no space left" where it does not fit in what is free either.
bool claim_room(file_handle file, std::size_t size, std::uint64_t& room);
// Waits until the data is on the disk; a file system that cannot force its
// data counts as done.
bool force_to_disk(file_handle file);
// Closes the file; false where the close reports a failure (a late write error).
bool close_file(file_handle file);

// Removes the file under the name, or finds nothing there: both are true.
// A name whose presence cannot be told fails, as its removal would.
bool remove_if_present(const char* name);

// Whether another program holds the file open, which on Windows keeps it
// from being replaced, whatever the holder shares; a POSIX system replaces
// an open file all the same.
bool held_open(const char* name);

// How the replaced user file came to be kept under the backup's name.
enum class kept_as {
    second_name, // a hard link: the user file never left its name
    copy,        // a copy on the disk: the same, where hard links are refused
    renamed,     // moved to the backup's name (DOS): the user file's name is free
    failed,
};
// The backup's name must be free: a copy is written only to a file it
// creates, and is read from `opened`, the user file as the run opened it,
// so that whatever has come under its name since is not read.
kept_as keep_as_backup(const char* user_file, file_handle opened, const char* backup);

// Whether `name` is another name of the open file (not a link to it).
bool is_name_of(file_handle opened, const char* name);

// A plain rename, which replaces no file: where the user file was moved
// to the backup's name (DOS) and the install failed, it goes back.
bool move_back(const char* backup, const char* user_file);

// Puts the open file `from`, which must be named `from_name`, in the place
// of `to` in one step, replacing it; on Windows through the handle itself.
bool replace_file(file_handle from, const char* from_name, const char* to);

// The renames last through a power loss only once the directory is on disk.
bool sync_current_directory();

} // namespace quendix::fs
