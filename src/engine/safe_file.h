// The one way the game reads and writes its own files: no planted link followed, nothing that blocks, sizes capped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::safe_file {

// Names in the game's folders are not to be trusted: anyone who can write there may have put a link, a FIFO,
// a device or a folder under any of them. So every file is either created under a fresh name (O_EXCL: a name
// that exists, a link included, is never written through) or opened without following a link and without
// blocking, and only a regular file is used. Anything else is left alone and said so, or set aside.

enum class ReadResult { Ok, Missing, Failed };

// Reads the regular file at `path`, at most `max_bytes` of it. Missing when nothing has the name; Failed,
// with `error`, for a link, a FIFO, a device, a folder, a read error or a larger file.
ReadResult read(const std::filesystem::path& path, std::string& out, std::size_t max_bytes, std::string& error);

// Creates a new file beside `target` (`target` + ".tmp." + a fresh tag) for writing. Returns the descriptor
// and its path in `temp`, or -1 with `error`.
int create_temp(const std::filesystem::path& target, std::filesystem::path& temp, std::string& error);

// Writes `bytes` to a new file beside `target` and, when `sync`, waits until they reach the disk. On success
// `temp` names it, for the caller to rename into place; on failure nothing is left behind.
bool write_temp(const std::filesystem::path& target, std::string_view bytes, std::filesystem::path& temp,
                std::string& error, bool sync = true);

// Replaces `target` as a whole with `bytes`: a new file renamed over it (a link at `target` is replaced, not
// followed). A crash leaves the old file or the new one.
bool replace(const std::filesystem::path& target, std::string_view bytes, std::string& error, bool sync = true);

// Opens `path` to append to it, creating it when it is missing. -1 with `error` when the name holds anything but
// a regular file (`not_regular` is then true: the caller may set it aside) or cannot be opened. `size` gets the
// file's size.
int open_append(const std::filesystem::path& path, std::uintmax_t& size, std::string& error, bool& not_regular);

// Writes all of `bytes` to `fd`.
bool write_all(int fd, std::string_view bytes, std::string& error);

// Renames `path` (whatever it is: a link is moved, not followed) to `path` + ".corrupt-<unix time>[-n]", a
// name nothing else has. Returns the new path.
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& path, std::string& error);

} // namespace engine::safe_file
