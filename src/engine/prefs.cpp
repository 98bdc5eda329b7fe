// The engine's preference store, its text file format, and the memory and durable file backends.
#include "engine/prefs.h"

#include "engine/compat.h"
#include "engine/log.h"
#include "engine/safe_file.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

// Keeps typed preferences in memory and saves them as a checksummed text file with a backup beside
// it. PrefStore loads its backend once when built, answers reads from its map and marks itself
// dirty when a value really changes; flush() hands the whole map to the backend. The file backend
// encodes it to a temporary file, turns the last good file into the backup and then renames the
// new one into place. Loading goes the other way: the main file first, then the backup, then
// empty, with damaged files set aside. Failed saves leave the values in memory, and
// flush_when_due() spaces out the retries.
static_assert(sizeof(int) == sizeof(std::int32_t), "prefs store ints as int32");

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_header = "snackstack-prefs 1";
// The header without its version number, so a file of another version is reported as unsupported
// rather than as no prefs file at all.
constexpr std::string_view k_magic = "snackstack-prefs ";
constexpr std::string_view k_checksum_tag = "crc32 ";
// Far above any real prefs file; keeps a stray huge file from being read whole.
constexpr std::size_t k_max_file_bytes = 4u << 20;

// ---- format ---------------------------------------------------------------------------------------

constexpr std::array<std::uint32_t, 256> make_crc_table() {
    // Each entry is the CRC of one byte value, worked out bit by bit at compile time, so the
    // checksum needs one lookup per byte.
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr auto k_crc_table = make_crc_table();

// A space ends the key and a newline ends the record, so neither may stand raw in a key; '%' is
// excluded because it starts an escape.
bool is_plain_key_byte(unsigned char c) { return c >= 0x21 && c <= 0x7E && c != '%'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The key "a b%" becomes "a%20b%25", and bytes of UTF-8 text above 0x7E are escaped one by one.
void append_escaped_key(std::string& out, std::string_view key) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (char ch : key) {
        // Where char is signed, a byte above 0x7F would be negative and the shift below would
        // index before the table.
        const auto c = static_cast<unsigned char>(ch);
        if (is_plain_key_byte(c)) {
            out += ch;
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
}

std::optional<std::string> unescape_key(std::string_view field) {
    std::string key;
    key.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char ch = field[i];
        if (ch == '%') {
            // Both digits must exist: in "a%4" the escape starts at 1 and would need index 3, one
            // past the end.
            if (i + 2 >= field.size()) return std::nullopt;
            const int hi = hex_digit(field[i + 1]);
            const int lo = hex_digit(field[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            key += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (is_plain_key_byte(static_cast<unsigned char>(ch))) {
            key += ch;
        } else {
            // A raw byte that append_escaped_key() would have escaped means the field wasn't
            // written by it.
            return std::nullopt;
        }
    }
    return key;
}

// Succeeds only if the number takes up the entire text: "12x" is refused although its start
// parses, and so is a value too large for T.
template <class T> bool parse_whole(std::string_view text, T& out) {
    if (text.empty()) return false;
    const auto [end, ec] = compat::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool same_value(const PrefValue& a, const PrefValue& b) {
    // A type change counts as a change: int 1 and float 1 are different values.
    if (a.index() != b.index()) return false;
    if (const auto* fa = std::get_if<float>(&a))
        // Bitwise, so NaN equals itself and -0 differs from 0: both survive the file as they are.
        return compat::bit_cast<std::uint32_t>(*fa) == compat::bit_cast<std::uint32_t>(std::get<float>(b));
    return std::get<std::int32_t>(a) == std::get<std::int32_t>(b);
}

// ---- files ----------------------------------------------------------------------------------------

std::string errno_text(int err) { return std::strerror(err); }

using safe_file::ReadResult;

ReadResult read_file(const fs::path& path, std::string& out, std::string& error) {
    return safe_file::read(path, out, k_max_file_bytes, error);
}

constexpr std::string_view k_temp_infix = ".tmp.";

// Temporary files of runs that died before renaming them. unlink() removes a name, never what a link points to.
void remove_stale_temps(const fs::path& dir) {
    // An error just ends the walk, since loading doesn't depend on this cleanup.
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Both prefixes are needed, because a backup's temporary has ".bak" before the infix. The
        // names prefs.txt and prefs.txt.bak themselves don't match.
        if (name.starts_with(std::string("prefs.txt") + std::string(k_temp_infix)) ||
            name.starts_with(std::string("prefs.txt.bak") + std::string(k_temp_infix)))
            ::unlink(it->path().c_str());
    }
}

// Makes renames inside `dir` durable.
bool sync_dir(const fs::path& dir, std::string& error) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "could not open folder " + dir.string() + ": " + errno_text(errno);
        return false;
    }
    // EINVAL: the filesystem cannot sync folders at all; failing every save there would lose more.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        // The message is built before close(), which could overwrite errno.
        error = "could not sync folder " + dir.string() + ": " + errno_text(errno);
        ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

using safe_file::set_aside;

enum class FileState { Good, Missing, Damaged };

// Reads one prefs file; a damaged one is set aside and logged.
FileState load_one(const fs::path& path, const char* what, PrefMap& out) {
    std::string text;
    std::string problem;
    switch (read_file(path, text, problem)) {
    case ReadResult::Missing: return FileState::Missing;
    case ReadResult::Failed: break;
    case ReadResult::Ok:
        if (auto values = decode_prefs(text, &problem)) {
            // Assigned only after a full decode, so a damaged file leaves the caller's map
            // untouched.
            out = std::move(*values);
            return FileState::Good;
        }
        break;
    }
    // A failed read and a failed decode both arrive here, with the reason in problem.
    std::string rename_error;
    if (auto moved = set_aside(path, rename_error)) {
        Log::warning(std::string("prefs: ") + what + " " + path.string() + " is damaged (" + problem +
                     "); set aside as " + moved->filename().string());
    } else {
        Log::error(std::string("prefs: ") + what + " " + path.string() + " is damaged (" + problem +
                   ") and could not be set aside: " + rename_error);
    }
    return FileState::Damaged;
}

} // namespace

// ---- format ---------------------------------------------------------------------------------------

std::uint32_t prefs_checksum(std::string_view bytes) {
    // Standard CRC-32, starting from all ones and inverted at the end: "123456789" gives cbf43926.
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes)
        c = k_crc_table[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Writes the header, one line per value such as "i coins 5" or "f volume 0.5", and the checksum
// line. decode_prefs() accepts exactly this layout, so the two must change together.
std::string encode_prefs(const PrefMap& values) {
    std::string out;
    out.reserve(32 + values.size() * 40);
    out += k_header;
    out += '\n';
    char num[64];
    for (const auto& [key, value] : values) {
        const bool is_int = std::holds_alternative<std::int32_t>(value);
        out += is_int ? "i " : "f ";
        append_escaped_key(out, key);
        out += ' ';
        // Shortest decimal that reads back to the same bits, and never a locale's comma.
        const auto res = is_int ? compat::to_chars(num, num + sizeof num, std::get<std::int32_t>(value))
                                : compat::to_chars(num, num + sizeof num, std::get<float>(value));
        // to_chars() writes no terminating zero, so the length comes from res.ptr.
        out.append(num, res.ptr);
        out += '\n';
    }
    char sum[16];
    // Covers everything written so far, newlines included, but not its own line. Zero padding
    // matters: the decoder insists on eight lowercase digits.
    std::snprintf(sum, sizeof sum, "%08x", static_cast<unsigned>(prefs_checksum(out)));
    out += k_checksum_tag;
    out += sum;
    out += '\n';
    return out;
}

// Checks from the outside in: header, version, checksum line, checksum, and only then the records.
// One bad record fails the whole text, so the caller never gets part of the values. The error
// pointer may be null.
std::optional<PrefMap> decode_prefs(std::string_view text, std::string* error) {
    auto fail = [error](const std::string& why) -> std::optional<PrefMap> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (text.empty()) return fail("empty");
    if (!text.starts_with(k_magic)) return fail("not a prefs file");
    const std::size_t header_end = text.find('\n');
    if (header_end == std::string_view::npos) return fail("truncated");
    // Compared before the checksum, so that a file of another version is named as such even if its
    // ending is laid out differently.
    if (text.substr(0, header_end) != k_header)
        return fail("unsupported version '" +
                    std::string(text.substr(k_magic.size(), header_end - k_magic.size())) + "'");

    // Every good file ends with a newline right after the checksum line.
    if (text.back() != '\n') return fail("truncated");
    // Starts the search before the final newline to find the one that ends the previous line. The
    // prefix check above guarantees at least 17 bytes, so size() - 2 can't wrap.
    const std::size_t last_start = text.rfind('\n', text.size() - 2) + 1;
    const std::string_view last = text.substr(last_start, text.size() - 1 - last_start);
    // In a file with only a header, rfind() finds nothing and the + 1 turns npos into 0, which
    // this test refuses.
    if (last_start <= header_end || !last.starts_with(k_checksum_tag))
        return fail("truncated (no checksum line)");
    const std::string_view sum_text = last.substr(k_checksum_tag.size());
    std::uint32_t stored = 0;
    if (sum_text.size() != 8) return fail("bad checksum line");
    for (char c : sum_text) {
        // Lowercase only, so a flipped case bit is caught like any other.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return fail("bad checksum line");
        // Eight hex digits fill the 32 bits exactly, so nothing overflows: "0000001f" gives 31.
        stored = stored * 16 + static_cast<std::uint32_t>(hex_digit(c));
    }
    const std::string_view body = text.substr(0, last_start);
    if (prefs_checksum(body) != stored) return fail("checksum mismatch");

    PrefMap values;
    std::size_t line_no = 1;
    for (std::size_t pos = header_end + 1; pos < body.size();) {
        ++line_no;
        // The body ends with the newline before the checksum line, so a newline is found for every
        // record.
        const std::size_t eol = body.find('\n', pos);
        const std::string_view line = body.substr(pos, eol - pos);
        pos = eol + 1;
        const auto bad = [&](const char* why) {
            return fail("line " + std::to_string(line_no) + ": " + why);
        };

        // The shortest record has an empty key and a one-digit value: "i  5", four characters.
        if (line.size() < 4 || line[1] != ' ') return bad("malformed record");
        // Keys hold no raw space, so the first one from index 2 on ends the key, even an empty
        // one.
        const std::size_t key_end = line.find(' ', 2);
        if (key_end == std::string_view::npos) return bad("malformed record");
        auto key = unescape_key(line.substr(2, key_end - 2));
        if (!key) return bad("bad key escape");
        const std::string_view value_text = line.substr(key_end + 1);
        PrefValue value;
        if (line[0] == 'i') {
            std::int32_t v = 0;
            if (!parse_whole(value_text, v)) return bad("bad int value");
            value = v;
        } else if (line[0] == 'f') {
            float v = 0.0f;
            if (!parse_whole(value_text, v)) return bad("bad float value");
            value = v;
        } else {
            return bad("unknown record type");
        }
        // Keys are compared after unescaping, so "a" and "%61" count as the same key.
        if (!values.emplace(std::move(*key), value).second) return bad("duplicate key");
    }
    return values;
}

// ---- memory backend -------------------------------------------------------------------------------

bool MemoryPrefBackend::save(const PrefMap& values, std::string& error) {
    // Counts refused saves too, whereas save_count_ rises only when the values were stored.
    ++attempts_;
    if (fail_saves_) {
        error = "memory backend set to fail saves";
        return false;
    }
    stored_ = values;
    ++save_count_;
    return true;
}

// ---- file backend ---------------------------------------------------------------------------------

FilePrefBackend::FilePrefBackend(fs::path dir) : dir_(std::move(dir)) {}

PrefMap FilePrefBackend::load() {
    PrefMap values;
    // Stays false unless the main file decodes. The next save then leaves the backup alone, so a
    // damaged main file that couldn't be set aside never replaces the good copy.
    primary_good_ = false;
    remove_stale_temps(dir_);
    const FileState primary = load_one(file_path(), "prefs file", values);
    if (primary == FileState::Good) {
        primary_good_ = true;
        return values;
    }
    // A missing primary with a backup beside it means a run died between setting a damaged
    // primary aside and its next save (or someone removed the file): the backup is still the best copy.
    const FileState backup = load_one(backup_path(), "backup", values);
    if (backup == FileState::Good) {
        Log::warning("prefs: restored " + std::to_string(values.size()) + " values from backup " +
                     backup_path().string() +
                     (primary == FileState::Missing ? " (prefs file was missing)" : ""));
        // Returned with primary_good_ still false: until a save writes a new main file, the backup
        // is the only good copy.
        return values;
    }
    // Both files missing is simply a first start and isn't logged.
    if (primary == FileState::Damaged || backup == FileState::Damaged)
        Log::warning("prefs: no usable backup; starting with empty prefs");
    return {};
}

void FilePrefBackend::back_up_primary() {
    const fs::path primary = file_path();
    fs::path staging;
    // The save itself goes on when this fails: a fresh primary matters more than a fresh backup.
    const auto warn = [&](const std::string& why) {
        // Once staging is named, every failure ends here, so no half-finished backup is left under
        // its temporary name.
        if (!staging.empty()) ::unlink(staging.c_str());
        // Warns once in the backend's lifetime, since a lasting cause would come back with every
        // save.
        if (backup_warned_) return;
        Log::warning("prefs: could not refresh backup " + backup_path().string() + ": " + why);
        backup_warned_ = true;
    };
    // Only a regular file becomes the backup: a link planted as the primary must not.
    struct stat st {};
    if (::lstat(primary.c_str(), &st) != 0) {
        if (errno == ENOENT) return; // nothing to keep yet
        return warn(primary.string() + ": " + errno_text(errno));
    }
    if (!S_ISREG(st.st_mode)) return warn(primary.string() + " is not a regular file");
    // Stage the backup under a fresh name and rename it over the old one, so prefs.txt.bak is always
    // either the old backup or the new one, both complete. A hard link costs no copy and shares the
    // inode that was synced when it was written; link() fails rather than follow anything at `staging`.
    for (int attempt = 0; attempt < 10 && staging.empty(); ++attempt) {
        fs::path name = backup_path();
        name += std::string(k_temp_infix) + std::to_string(::getpid()) + "." + std::to_string(attempt) + "." +
                std::to_string(static_cast<long long>(std::time(nullptr)));
        if (::link(primary.c_str(), name.c_str()) == 0) staging = name;
        else if (errno != EEXIST) break;
    }
    if (staging.empty()) {
        // Some filesystems have no hard links: copy instead.
        std::string text;
        std::string error;
        const ReadResult read = read_file(primary, text, error);
        // The file vanished after the lstat() above, so there is nothing left to back up.
        if (read == ReadResult::Missing) return;
        if (read == ReadResult::Failed) return warn(primary.string() + ": " + error);
        if (!safe_file::write_temp(backup_path(), text, staging, error)) {
            // Cleared so that warn() doesn't try to unlink a file that was not completed.
            staging.clear();
            return warn(error);
        }
    }
    if (::rename(staging.c_str(), backup_path().c_str()) != 0)
        warn("could not rename " + staging.string() + ": " + errno_text(errno));
}

// The order protects the data: the new file is complete under a temporary name before the backup
// or the main file is touched, so a run that dies midway leaves the old main file or the new one.
// Returns false with a reason in error if any step but the backup fails.
bool FilePrefBackend::save(const PrefMap& values, std::string& error) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) {
        error = "could not create folder " + dir_.string() + ": " + ec.message();
        return false;
    }
    fs::path temp;
    if (!safe_file::write_temp(file_path(), encode_prefs(values), temp, error)) return false;
    // Must come before the rename, while the main name still refers to the previous save.
    if (primary_good_) back_up_primary();
    if (::rename(temp.c_str(), file_path().c_str()) != 0) {
        error = "could not replace " + file_path().string() + ": " + errno_text(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // The new file already has its final name, so it counts as good even if the folder sync fails;
    // that failure still reaches the caller, and flush() keeps the values dirty.
    primary_good_ = true;
    return sync_dir(dir_, error);
}

// ---- store ----------------------------------------------------------------------------------------

PrefStore::PrefStore(std::unique_ptr<PrefBackend> backend) : backend_(std::move(backend)) {
    // The store needs a backend for its whole life; a null one is a programming error.
    assert(backend_);
    values_ = backend_->load();
}

// Each read looks among the run's own values first (written out in each: the browser's first download holds
// get_int, and a helper it calls would have to be listed beside it).
int PrefStore::get_int(std::string_view key) const {
    auto it = run_only_.find(key);
    if (it == run_only_.end()) {
        it = values_.find(key);
        if (it == values_.end()) return 0;
    }
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : 0;
}

float PrefStore::get_float(std::string_view key) const {
    auto it = run_only_.find(key);
    if (it == run_only_.end()) {
        it = values_.find(key);
        if (it == values_.end()) return 0.0f;
    }
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : 0.0f;
}

bool PrefStore::has_key(std::string_view key) const {
    return run_only_.find(key) != run_only_.end() || values_.find(key) != values_.end();
}

void PrefStore::set_int(std::string_view key, int value) { set_value(key, static_cast<std::int32_t>(value)); }

void PrefStore::set_float(std::string_view key, float value) { set_value(key, value); }

void PrefStore::set_int_soon(std::string_view key, int value) { set_value(key, static_cast<std::int32_t>(value), true); }

void PrefStore::set_int_for_run(std::string_view key, int value) {
    run_only_.insert_or_assign(std::string(key), PrefValue(static_cast<std::int32_t>(value)));
}

void PrefStore::set_float_for_run(std::string_view key, float value) {
    run_only_.insert_or_assign(std::string(key), PrefValue(value));
}

void PrefStore::set_value(std::string_view key, PrefValue value, bool soon) {
    // Stored again: what the run reads is what is kept.
    if (!run_only_.empty())
        if (const auto r = run_only_.find(key); r != run_only_.end()) run_only_.erase(r);
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
    } else {
        if (same_value(it->second, value)) return;
        it->second = value;
    }
    if (soon) waiting_ = true;
    else dirty_ = true;
}

bool PrefStore::flush() {
    std::string error;
    if (backend_->save(values_, error)) {
        if (failed_flushes_ > 0)
            Log::info("prefs: saved after " + std::to_string(failed_flushes_) + " failed attempt" +
                      (failed_flushes_ == 1 ? "" : "s"));
        failed_flushes_ = 0;
        failure_.clear();
        dirty_ = waiting_ = false;
        waiting_since_.reset();
        return true;
    }
    // Each try names a fresh temporary file, so the reasons never read the same twice: only the first is logged.
    if (++failed_flushes_ == 1) failure_ = error;
    if (failed_flushes_ == 1)
        Log::error("prefs: save failed, keeping " + std::to_string(values_.size()) +
                   " values in memory and trying again every few seconds: " + error);
    return false;
}

bool PrefStore::flush_when_due(double now) {
    if (!dirty()) return true;
    if (!dirty_) {
        // Only values that may wait: they go kSoonPause after the first of them was seen.
        if (!waiting_since_) waiting_since_ = now;
        if (now < *waiting_since_ + kSoonPause) return true;
    }
    if (failed_flushes_ > 0 && now < retry_at_) return false;
    if (flush()) return true;
    double pause = 1.0;
    for (int k = 1; k < failed_flushes_ && pause < kMaxRetryPause; ++k) pause *= 2;
    retry_at_ = now + std::min(pause, kMaxRetryPause);
    return false;
}

} // namespace engine
