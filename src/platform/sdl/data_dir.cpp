// Data folder resolution and creation.
#include "platform/sdl/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

// Chooses the data and cache folders from a plain struct of settings, which is filled from the
// environment separately, so the choice itself reads no global state. The override comes first for
// data, then the XDG variable, then a folder under home. An empty path means nothing was usable,
// and ensure_data_dir turns that into an error message.
std::filesystem::path resolve_data_dir(const DataDirSource& s) {
    if (!s.override_dir.empty()) return std::filesystem::path(s.override_dir);
    if (!s.xdg_data_home.empty() && s.xdg_data_home.front() == '/')
        return std::filesystem::path(s.xdg_data_home) / "snackstack";
    if (!s.home.empty()) return std::filesystem::path(s.home) / ".local" / "share" / "snackstack";
    return {};
}

std::filesystem::path resolve_cache_dir(const DataDirSource& s) {
    // A relative value is passed over in favour of home; the empty test must come first because
    // front() needs a character.
    if (!s.xdg_cache_home.empty() && s.xdg_cache_home.front() == '/')
        return std::filesystem::path(s.xdg_cache_home) / "snackstack";
    if (!s.home.empty()) return std::filesystem::path(s.home) / ".cache" / "snackstack";
    return {};
}

DataDirSource data_dir_source_from_env(std::string override_dir) {
    DataDirSource s;
    s.override_dir = std::move(override_dir);
    if (const char* x = std::getenv("XDG_DATA_HOME")) s.xdg_data_home = x;
    if (const char* x = std::getenv("XDG_CACHE_HOME")) s.xdg_cache_home = x;
    // An unset or empty HOME falls back to the user's entry in the password database.
    if (const char* h = std::getenv("HOME"); h && *h) {
        s.home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        s.home = pw->pw_dir;
    }
    return s;
}

bool ensure_data_dir(const std::filesystem::path& dir, std::string* error) {
    if (dir.empty()) {
        if (error) *error = "no data folder: set HOME, XDG_DATA_HOME or --data-dir";
        return false;
    }
    std::error_code ec;
    // A folder that already exists returns here, so its permissions are left alone; only a newly
    // made one is narrowed to its owner below.
    if (std::filesystem::is_directory(dir, ec)) return true;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        if (error) *error = "cannot create data folder '" + dir.string() + "': " + ec.message();
        return false;
    }
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    return true;
}

} // namespace platform
