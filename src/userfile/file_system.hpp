#pragma once
// The calls on files that differ between platforms: one implementation for
// POSIX systems and one for Windows. Every call that fails leaves its reason
// for last_error().
#include "io/write_all.hpp"

#include <cstddef>
#include <cstdint>

namespace quendix::fs {

// The reason the last failed call gave: errno, or Windows' last error.
int last_error();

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

// The new file, made anew after a leftover file of that name is deleted, and
// guarded as the open user file is (which may hold a password): it is made
// with no permission bits, then given the user file's access list, its
// permission bits and for root its owner, or on Windows its access list,
// before any data goes in. A link, directory or device planted under the
// name is neither followed nor deleted: a second name would carry our writes
// elsewhere.
file_handle open_new_file(const char* name, file_handle user_file);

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
// Cuts the file at `size` bytes; writing goes on from there.
bool cut_file_at(file_handle file, std::uint64_t size);
// Closes the file; false where the close reports a failure (a late write error).
bool close_file(file_handle file);

bool remove_file(const char* name);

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

// Puts `from` in the place of `to` in one step, replacing it.
bool replace_file(const char* from, const char* to);

// The renames last through a power loss only once the directory is on disk.
bool sync_current_directory();

} // namespace quendix::fs
