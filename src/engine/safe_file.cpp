// Reading, creating, replacing, appending to and setting aside the game's own files without trusting their names.
#include "engine/safe_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::safe_file {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) { return std::strerror(err); }

// What an open() refused with says about the name: a link (ELOOP under O_NOFOLLOW), a folder, a FIFO with no
// reader (ENXIO), a device without its driver.
bool names_other_than_regular(int err) { return err == ELOOP || err == EISDIR || err == ENXIO || err == ENODEV; }

std::string kind_of(mode_t mode) {
    const char* kind = S_ISDIR(mode) ? "a folder"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode) ? "a socket"
                       : "something else";
    return std::string("not a regular file (") + kind + ")";
}

std::string refusal(int err) {
    if (err == ELOOP) return "not a regular file (a link, not followed)";
    if (err == EISDIR) return "not a regular file (a folder)";
    if (err == ENXIO) return "not a regular file (a FIFO)";
    return "not a regular file (" + errno_text(err) + ")";
}

} // namespace

ReadResult read(const fs::path& path, std::string& out, std::size_t max_bytes, std::string& error) {
    out.clear();
    // Without blocking: a FIFO planted under the name would otherwise hold the game for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        error = names_other_than_regular(errno) ? refusal(errno) : "cannot open: " + errno_text(errno);
        return ReadResult::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = kind_of(st.st_mode);
        ::close(fd);
        return ReadResult::Failed;
    }
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
        error = "larger than " + std::to_string(max_bytes) + " bytes";
        ::close(fd);
        return ReadResult::Failed;
    }
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "cannot read: " + errno_text(errno);
            ::close(fd);
            out.clear();
            return ReadResult::Failed;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // A file that grows while it is read is caught by the cap too.
        if (out.size() > max_bytes) {
            error = "larger than " + std::to_string(max_bytes) + " bytes";
            ::close(fd);
            out.clear();
            return ReadResult::Failed;
        }
    }
    ::close(fd);
    return ReadResult::Ok;
}

int create_temp(const fs::path& target, fs::path& temp, std::string& error) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char tag[48];
        std::snprintf(tag, sizeof tag, "%ld.%u.%lx", static_cast<long>(::getpid()), counter++,
                      static_cast<unsigned long>(std::time(nullptr)) ^ static_cast<unsigned long>(attempt * 7919));
        temp = target;
        temp += std::string(".tmp.") + tag;
        // O_EXCL fails on any name that exists, a link included: nothing planted is ever written through.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            error = "could not create " + temp.string() + ": " + errno_text(errno);
            return -1;
        }
    }
    error = "could not create a temporary file beside " + target.string() + ": every name was taken";
    return -1;
}

bool write_all(int fd, std::string_view bytes, std::string& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno_text(errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool write_temp(const fs::path& target, std::string_view bytes, fs::path& temp, std::string& error, bool sync) {
    const int fd = create_temp(target, temp, error);
    if (fd < 0) return false;
    const auto fail = [&](const std::string& what, const std::string& why) {
        error = "could not " + what + " " + temp.string() + ": " + why;
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    std::string why;
    if (!write_all(fd, bytes, why)) return fail("write", why);
    if (sync && ::fsync(fd) != 0) return fail("sync", errno_text(errno));
    // close() is where some filesystems report a failed write-back.
    if (::close(fd) != 0) {
        error = "could not close " + temp.string() + ": " + errno_text(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool replace(const fs::path& target, std::string_view bytes, std::string& error, bool sync) {
    fs::path temp;
    if (!write_temp(target, bytes, temp, error, sync)) return false;
    // rename() replaces whatever has the name, a link itself rather than what it points to.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = "could not replace " + target.string() + ": " + errno_text(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

int open_append(const fs::path& path, std::uintmax_t& size, std::string& error, bool& not_regular) {
    not_regular = false;
    size = 0;
    // O_NONBLOCK: opening a FIFO for writing would otherwise wait for a reader for ever (ENXIO instead).
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        not_regular = names_other_than_regular(errno);
        error = path.string() + (not_regular ? " is " + refusal(errno) : ": " + errno_text(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        not_regular = true;
        error = path.string() + " is " + kind_of(st.st_mode);
        ::close(fd);
        return -1;
    }
    size = static_cast<std::uintmax_t>(st.st_size);
    return fd;
}

std::optional<fs::path> set_aside(const fs::path& path, std::string& error) {
    const std::string base =
        path.string() + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (int n = 0; n < 1000; ++n) {
        const fs::path target = n == 0 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        std::error_code ec;
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        if (::rename(path.c_str(), target.c_str()) == 0) return target;
        error = errno_text(errno);
        return std::nullopt;
    }
    error = "no free name";
    return std::nullopt;
}

} // namespace engine::safe_file
