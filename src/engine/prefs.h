// The engine's preference store: int and float settings by key, kept in memory and saved through a backend.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// A key holds exactly one of these; setting it with the other type replaces it.
using PrefValue = std::variant<std::int32_t, float>;
// std::less<> so lookups by string_view don't build a string.
using PrefMap = std::map<std::string, PrefValue, std::less<>>;

// Where a PrefStore's values live between runs.
class PrefBackend {
public:
    virtual ~PrefBackend() = default;
    // Never fails: a backend that finds damage recovers what it can, logs it, and
    // returns the rest (possibly nothing). The game must always start.
    virtual PrefMap load() = 0;
    // Stores the whole map. On failure returns false and says why in `error`; the
    // caller decides how loudly to log it.
    virtual bool save(const PrefMap& values, std::string& error) = 0;
};

// Keeps a copy in memory. For tests, tools, and platforms with nowhere to write.
class MemoryPrefBackend final : public PrefBackend {
public:
    MemoryPrefBackend() = default;
    explicit MemoryPrefBackend(PrefMap stored) : stored_(std::move(stored)) {}

    PrefMap load() override { return stored_; }
    bool save(const PrefMap& values, std::string& error) override;

    // While set, every save fails and leaves the stored copy as it was.
    void set_fail_saves(bool fail) { fail_saves_ = fail; }
    const PrefMap& stored() const { return stored_; }
    int save_count() const { return save_count_; } // successful saves only
    int attempts() const { return attempts_; }      // every save asked for, failed ones included

private:
    PrefMap stored_;
    bool fail_saves_ = false;
    int save_count_ = 0;
    int attempts_ = 0;
};

// Stores `dir/prefs.txt`, with the previous good copy kept as `dir/prefs.txt.bak`.
// A save writes a temporary file, syncs it, and renames it into place, so a crash at
// any point leaves a complete file behind. The temporary file gets a fresh name, created
// exclusively (nothing planted under a name is ever written through). Damaged files found
// on load, and anything there that is not a regular file (a FIFO, a device, a folder), are
// renamed to `prefs.txt.corrupt-<unix time>[-n]` (never deleted) and the backup is tried;
// reads never block. Only a regular file becomes the backup.
class FilePrefBackend final : public PrefBackend {
public:
    explicit FilePrefBackend(std::filesystem::path dir);

    PrefMap load() override;
    bool save(const PrefMap& values, std::string& error) override;

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path file_path() const { return dir_ / "prefs.txt"; }
    std::filesystem::path backup_path() const { return dir_ / "prefs.txt.bak"; }

private:
    void back_up_primary();

    std::filesystem::path dir_;
    // Only a primary that this backend read back intact or wrote itself may become the
    // backup; otherwise a damaged file that could not be set aside would replace a good one.
    bool primary_good_ = false;
    bool backup_warned_ = false;
};

// The values the game reads and writes. Main thread only.
class PrefStore {
public:
    // Loads from `backend` at once. `backend` must not be null.
    explicit PrefStore(std::unique_ptr<PrefBackend> backend);
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Absent keys, and keys holding the other type, read as 0.
    int get_int(std::string_view key) const;
    float get_float(std::string_view key) const;
    bool has_key(std::string_view key) const;

    // Setting a key to the value and type it already holds is not a change.
    void set_int(std::string_view key, int value);
    void set_float(std::string_view key, float value);
    // As set_int, for a value that changes every second or so and may be a few seconds old after a killed app
    // (a clock's time left): its change alone makes no save due at once. It is saved with the next save of any
    // other change, by flush_if_dirty (quit, pause, focus loss), and at the latest kSoonPause seconds of
    // flush_when_due after the first such change.
    void set_int_soon(std::string_view key, int value);
    static constexpr double kSoonPause = 5.0;
    // For this run only: later reads see `value`, but it is never saved (the stored value, or its absence, stays
    // as it was) and the store is not made dirty. A later set_int/set_float of the key stores it again.
    void set_int_for_run(std::string_view key, int value);
    void set_float_for_run(std::string_view key, float value);

    // True when a value changed since the last successful flush (one set to be saved soon included).
    bool dirty() const { return dirty_ || waiting_; }
    // Saves every value through the backend, dirty or not. On failure the values stay in
    // memory, the store stays dirty, and the next flush tries again.
    bool flush();
    // What the engine calls on quit, pause and focus loss. True when there was nothing to save
    // or the save worked.
    bool flush_if_dirty() { return !dirty() || flush(); }
    // What the engine calls at the end of every frame, `now` in seconds of real time: as
    // flush_if_dirty, but after a failed save the next try waits a pause that doubles from one
    // second up to kMaxRetryPause, so a store that cannot be written costs a try every few
    // seconds, not every frame. False while it waits. Values set to be saved soon, and nothing
    // else, wait their pause first (true meanwhile: nothing is due).
    bool flush_when_due(double now);
    static constexpr double kMaxRetryPause = 5.0;
    // Saves that failed in a row, and why the first of them failed (empty once a save works).
    int failed_flushes() const { return failed_flushes_; }
    const std::string& failure() const { return failure_; }

    // The values as a save writes them (those set for the run only are not among them).
    const PrefMap& values() const { return values_; }
    PrefBackend& backend() { return *backend_; }

private:
    void set_value(std::string_view key, PrefValue value, bool soon = false);

    std::unique_ptr<PrefBackend> backend_;
    PrefMap values_;
    // The values set for the run only; a read finds them before values_.
    PrefMap run_only_;
    bool dirty_ = false;
    // Values set to be saved soon changed since the last save, first seen by flush_when_due at this time.
    bool waiting_ = false;
    std::optional<double> waiting_since_;
    // A failing disk would otherwise log every try: the first failure is logged, the rest are counted and
    // the count logged when a save works again.
    int failed_flushes_ = 0;
    std::string failure_;
    double retry_at_ = 0;
};

// The text form of prefs.txt, exposed for tools and tests:
//   snackstack-prefs 1
//   i <key> <int>
//   f <key> <float, shortest form that reads back to the same bits>
//   crc32 <8 lowercase hex digits: CRC-32 of every byte before this line>
// Keys are escaped so that every byte outside '!'..'~', and '%' itself, becomes %XX.
std::string encode_prefs(const PrefMap& values);
// nullopt for anything but a complete, undamaged file; `error` (when given) says what was wrong.
std::optional<PrefMap> decode_prefs(std::string_view text, std::string* error = nullptr);
// CRC-32 (the zlib polynomial) of `bytes`.
std::uint32_t prefs_checksum(std::string_view bytes);

} // namespace engine
