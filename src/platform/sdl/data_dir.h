// Where the desktop game keeps its files: --data-dir, else $XDG_DATA_HOME/snackstack, else
// ~/.local/share/snackstack; and its rebuildable cache.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

struct DataDirSource {
    std::string override_dir; // --data-dir
    std::string xdg_data_home; // $XDG_DATA_HOME (ignored unless absolute, as the XDG rules say)
    std::string home;          // $HOME
    std::string xdg_cache_home; // $XDG_CACHE_HOME (same rule)
};

// The folder, not yet created; empty when nothing usable is known.
std::filesystem::path resolve_data_dir(const DataDirSource& source);
// Where rebuildable files go: $XDG_CACHE_HOME/snackstack, else ~/.cache/snackstack; empty if unknown.
std::filesystem::path resolve_cache_dir(const DataDirSource& source);
// Reads the environment.
DataDirSource data_dir_source_from_env(std::string override_dir);
// Creates the folder (owner-only when it is new); false with `error` set on failure.
bool ensure_data_dir(const std::filesystem::path& dir, std::string* error);

} // namespace platform
