// Tests for the preference store: values, dirty tracking, file format, recovery, failed writes, crashes.
#include "engine/prefs.h"

#include "engine/log.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

// A missing or unreadable file comes back as an empty string, the same as an empty file, so
// callers that care about the difference check existence separately. Binary mode keeps CR, NUL and
// high bytes exactly as stored.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file. It creates no parent folder and reports no error, so the folder must
// exist before the call.
void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Throws if dir does not exist. The order of the entries is unspecified, so callers compare
// counts, or index the result only after checking its size. The prefix "prefs.txt.corrupt-" does
// not match "prefs.txt.bak.corrupt-...", which lets the tests count the two kinds apart.
std::vector<fs::path> entries_starting_with(const fs::path& dir, std::string_view prefix) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with(prefix)) found.push_back(e.path());
    return found;
}

// LogCapture matches whole lines; these lines carry paths and reasons that vary.
int lines_containing(const LogCapture& log, std::string_view part) {
    int n = 0;
    for (const auto& t : log.texts())
        n += t.find(part) != std::string::npos;
    return n;
}

// Relies on LogLevel being ordered by severity, with Warning below the more serious levels.
bool has_warning_or_error(const LogCapture& log) {
    for (const auto& r : log.records())
        if (r.level >= LogLevel::Warning) return true;
    return false;
}

// Comparing bits tells -0.0 from 0.0, which == treats as equal.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Gives every test its own temporary root. The data folder inside it is named but not created, so
// a test starts with no folder at all, and there is room beside it for files that the store must
// leave alone.
class PrefFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a mutable string, and
        // root_ can be taken from it only after the call.
        std::string pattern = (fs::path(::testing::TempDir()) / "prefs-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        dir_ = root_ / "data";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Each call builds a new backend and store over the same folder, which is how the tests stand
    // in for restarting the program.
    PrefStore open_store() const { return PrefStore(std::make_unique<FilePrefBackend>(dir_)); }
    fs::path primary() const { return dir_ / "prefs.txt"; }
    // A fresh folder whose primary holds score 2 and whose backup holds score 1.
    void save_score_twice() const {
        // Clearing the folder lets a test call this once per case without files from the previous
        // case leaking in.
        fs::remove_all(dir_);
        PrefStore store = open_store();
        store.set_int("score", 1);
        ASSERT_TRUE(store.flush());
        store.set_int("score", 2);
        // The second flush moves the score 1 file to the backup. A failed ASSERT here leaves only
        // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(store.flush());
    }
    fs::path backup() const { return dir_ / "prefs.txt.bak"; }

    fs::path root_;
    fs::path dir_;
};

TEST(PrefStore, TypesDefaultsAndDirtyTracking) {
    auto owned = std::make_unique<MemoryPrefBackend>(PrefMap{{"lives", 3}, {"volume", 0.5f}});
    // The raw pointer is taken before ownership moves into the store. It stays valid only while
    // the store lives.
    MemoryPrefBackend* backend = owned.get();
    PrefStore store(std::move(owned));

    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(store.get_int("lives"), 3);
    EXPECT_EQ(store.get_float("volume"), 0.5f);
    // The other type, and absent keys, read as 0.
    EXPECT_EQ(store.get_float("lives"), 0.0f);
    EXPECT_EQ(store.get_int("volume"), 0);
    EXPECT_EQ(store.get_int("absent"), 0);
    EXPECT_EQ(store.get_float("absent"), 0.0f);
    EXPECT_TRUE(store.has_key("lives"));
    EXPECT_FALSE(store.has_key("absent"));

    // Same type and value: no change, nothing to save.
    store.set_int("lives", 3);
    store.set_float("volume", 0.5f);
    EXPECT_FALSE(store.dirty());
    // With nothing changed this succeeds without reaching the backend, which the save count of 0
    // confirms.
    EXPECT_TRUE(store.flush_if_dirty());
    EXPECT_EQ(backend->save_count(), 0);

    // Same number, other type, is a change and replaces the type.
    store.set_float("lives", 3.0f);
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(store.get_int("lives"), 0);
    EXPECT_EQ(store.get_float("lives"), 3.0f);
    EXPECT_TRUE(store.flush_if_dirty());
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(backend->save_count(), 1);
    // The whole map is compared, so a save must carry the untouched "volume" along with the
    // changed "lives".
    EXPECT_EQ(backend->stored(), store.values());

    // Floats compare by bits: NaN is unchanged by itself, -0 is a change from 0.
    store.set_float("nan", std::numeric_limits<float>::quiet_NaN());
    store.set_float("zero", 0.0f);
    // Flushing makes the store clean, so that the dirty flag below reflects only the calls after
    // it. Compared with ==, NaN would differ from itself and mark the store dirty on each set,
    // while -0 would pass for 0 and be lost.
    ASSERT_TRUE(store.flush());
    store.set_float("nan", std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(store.dirty());
    store.set_float("zero", -0.0f);
    EXPECT_TRUE(store.dirty());
}

// A value for the run only is read back but never saved, over a stored key or an absent one, until the key is
// stored again.
TEST(PrefStore, AValueForTheRunOnlyIsReadButNeverSaved) {
    auto owned = std::make_unique<MemoryPrefBackend>(PrefMap{{"kept", 3}, {"size", 2.5f}});
    MemoryPrefBackend* backend = owned.get();
    PrefStore store(std::move(owned));
    store.set_int_for_run("kept", 7);
    store.set_int_for_run("new", 4);
    store.set_float_for_run("size", 9.0f);
    EXPECT_EQ(store.get_int("kept"), 7);
    EXPECT_EQ(store.get_int("new"), 4);
    EXPECT_TRUE(store.has_key("new"));
    EXPECT_EQ(store.get_float("size"), 9.0f);
    EXPECT_EQ(store.get_int("size"), 0) << "the run's value keeps its type";
    EXPECT_FALSE(store.dirty());
    // Saved with something else: the stored values as they were.
    store.set_int("other", 1);
    ASSERT_TRUE(store.flush_if_dirty());
    EXPECT_EQ(backend->stored(), (PrefMap{{"kept", 3}, {"size", 2.5f}, {"other", 1}}));
    // Stored again: the stored value replaces the run's (and setting what is stored already is no change).
    store.set_int("kept", 3);
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(store.get_int("kept"), 3);
    store.set_int("new", 5);
    EXPECT_TRUE(store.dirty());
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(backend->stored(), (PrefMap{{"kept", 3}, {"size", 2.5f}, {"other", 1}, {"new", 5}}));
    EXPECT_EQ(store.get_float("size"), 9.0f);
}

TEST_F(PrefFileTest, RoundTripsValuesAndOddKeysAcrossReopen) {
    // The keys are chosen to collide with the file format: empty, only spaces, line breaks, a NUL,
    // bytes that are not UTF-8, "f 1 2" which looks like a record, and "%41%%" which looks like an
    // escape and would come back as "A" and more if the percent signs were not escaped themselves.
    // The values cover both ends of the integer range and the floats that decimal text most easily
    // loses.
    const std::vector<std::pair<std::string, PrefValue>> cases = {
        {"plain.key", 42},
        {"", -1},
        {" ", 7},
        {"a=b c", std::numeric_limits<std::int32_t>::min()},
        {"line\nbreak\r\n", std::numeric_limits<std::int32_t>::max()},
        {"%41%%", 0},
        {std::string("nul\0inside", 10), 5},
        {"\xff\xfe caf\xc3\xa9 \t", 0.1f},
        {"f 1 2", -0.0f},
        {"min", std::numeric_limits<float>::denorm_min()},
        {"max", std::numeric_limits<float>::max()},
        {"third", 1.0f / 3.0f},
        {"inf", std::numeric_limits<float>::infinity()},
        {"-inf", -std::numeric_limits<float>::infinity()},
        {"nan", std::numeric_limits<float>::quiet_NaN()},
        {std::string(1000, '='), 123456789.0f},
    };
    {
        PrefStore store = open_store();
        for (const auto& [key, value] : cases) {
            if (const auto* i = std::get_if<std::int32_t>(&value))
                store.set_int(key, *i);
            else
                store.set_float(key, std::get<float>(value));
        }
        ASSERT_TRUE(store.flush());
    }
    PrefStore reopened = open_store();
    // Equal sizes rule out two odd keys merging into one, as well as stray extra records.
    ASSERT_EQ(reopened.values().size(), cases.size());
    for (const auto& [key, value] : cases) {
        // PrintToString makes line breaks and NUL bytes in a key visible in the failure message.
        SCOPED_TRACE(::testing::PrintToString(key));
        ASSERT_TRUE(reopened.has_key(key));
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            EXPECT_EQ(reopened.get_int(key), *i);
        } else if (std::isnan(std::get<float>(value))) {
            // Only NaN-ness is required here, not the same NaN bits, which is also why the loop
            // below leaves NaN out.
            EXPECT_TRUE(std::isnan(reopened.get_float(key)));
        } else {
            EXPECT_EQ(bits(reopened.get_float(key)), bits(std::get<float>(value)));
        }
    }
    // Setting every value again finds nothing changed: the file gave back the same bits and types.
    for (const auto& [key, value] : cases) {
        if (const auto* i = std::get_if<std::int32_t>(&value))
            reopened.set_int(key, *i);
        else if (!std::isnan(std::get<float>(value)))
            reopened.set_float(key, std::get<float>(value));
    }
    EXPECT_FALSE(reopened.dirty());
}

TEST(PrefFormat, RejectsEveryTruncationAndEveryFlippedBit) {
    const PrefMap values = {{"score", 1200}, {"music volume", 0.75f}, {"odd=\nkey", -3}};
    const std::string text = encode_prefs(values);
    ASSERT_EQ(decode_prefs(text), values);

    // The lengths run from the empty text to one that lacks just the last byte, so even a file
    // missing only its end must be refused.
    for (std::size_t len = 0; len < text.size(); ++len)
        EXPECT_FALSE(decode_prefs(text.substr(0, len))) << "prefix of " << len << " bytes accepted";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two separate flips per byte: the lowest bit, which turns '0' into '1', and bit 0x20,
        // which changes the case of a letter. The second means that a checksum digit 'a' turned
        // into 'A' must be refused too, although it has the same hexadecimal value.
        for (const char mask : {'\x01', '\x20'}) {
            std::string damaged = text;
            damaged[i] = static_cast<char>(damaged[i] ^ mask);
            std::string why;
            EXPECT_FALSE(decode_prefs(damaged, &why)) << "flip at " << i;
            // A refusal must also give a reason, since the load messages quote it.
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST(PrefFormat, RejectsDamagedRecordsEvenWithAGoodChecksum) {
    // Appends a correct checksum line to any body. Without it the damaged bodies below would be
    // refused for their checksum, and the checks on single records would never be reached.
    const auto seal = [](std::string body) {
        char sum[32];
        // The sum is written as eight lowercase hex digits with leading zeros. The line takes 15
        // characters and a terminator, well within the buffer.
        std::snprintf(sum, sizeof sum, "crc32 %08x\n", static_cast<unsigned>(prefs_checksum(body)));
        return body + sum;
    };
    const std::string head = "snackstack-prefs 1\n";
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    // Each refused row breaks one rule. For example 2147483648 is one more than a 32-bit integer
    // holds, and the duplicate key is refused even though the two records have different types. In
    // the accepted rows "i  5" has an empty key between its two spaces, and a body with no records
    // is valid, which differs from an empty file.
    const std::vector<Case> cases = {
        // The sealing itself is right: well-formed bodies pass.
        {"good records", seal(head + "i a 1\nf b 0.5\ni %20 -7\ni  5\nf c -nan\n"), true},
        {"no records", seal(head), true},
        {"other version", seal("snackstack-prefs 2\ni a 1\n"), false},
        {"no header", seal("i a 1\n"), false},
        {"unknown type", seal(head + "x a 1\n"), false},
        {"int overflow", seal(head + "i a 2147483648\n"), false},
        {"trailing junk", seal(head + "i a 12x\n"), false},
        {"float in int record", seal(head + "i a 1.5\n"), false},
        {"bad float", seal(head + "f a 1.2.3\n"), false},
        {"empty value", seal(head + "i a \n"), false},
        {"no value", seal(head + "i a\n"), false},
        {"extra field", seal(head + "i a 1 2\n"), false},
        {"bad escape", seal(head + "i %G1 1\n"), false},
        {"cut escape", seal(head + "i a%4 1\n"), false},
        {"raw control byte in key", seal(head + "i \x01 1\n"), false},
        {"empty line", seal(head + "i a 1\n\n"), false},
        {"duplicate key", seal(head + "i a 1\nf a 2\n"), false},
        {"CR line ending", seal(head + "i a 1\r\n"), false},
        {"data after checksum", seal(head + "i a 1\n") + "i b 2\n", false},
        {"empty file", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const auto decoded = decode_prefs(c.text, &why);
        // Tests for a value rather than for content, because a valid file without records decodes
        // to an empty map.
        EXPECT_EQ(decoded.has_value(), c.accepted) << why;
    }
}

TEST_F(PrefFileTest, MissingFileStartsEmptyWithoutComplaint) {
    // The capture must exist before the store opens, or messages from loading would be missed.
    LogCapture log;
    PrefStore store = open_store();
    EXPECT_TRUE(store.values().empty());
    EXPECT_FALSE(has_warning_or_error(log)) << ::testing::PrintToString(log.texts());

    // The folder appears with the first save.
    store.set_int("a", 1);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(decode_prefs(read_bytes(primary())), (PrefMap{{"a", 1}}));
}

TEST_F(PrefFileTest, DamagedPrimaryIsSetAsideAndBackupUsed) {
    struct Case {
        const char* name;
        // Plain function pointers, so the lambdas capture nothing and get the path as an argument.
        void (*damage)(const fs::path& primary);
        bool sets_aside;
    };
    // The cases cover a file that was never prefs, a cut at the end, a plausible but altered
    // value, something that cannot be read as a file, and no file at all. Only the last has
    // nothing to set aside.
    const std::vector<Case> cases = {
        {"garbage", [](const fs::path& p) { write_bytes(p, "not prefs at all\n"); }, true},
        {"truncated",
         [](const fs::path& p) { write_bytes(p, read_bytes(p).substr(0, read_bytes(p).size() - 5)); }, true},
        {"value changed",
         [](const fs::path& p) {
             std::string t = read_bytes(p);
             // In "i score 2" the digit is at offset 8, so the record becomes "i score 9". It is
             // still well formed, and only the checksum shows that it changed.
             t[t.find("i score 2") + 8] = '9';
             write_bytes(p, t);
         },
         true},
        {"unreadable (a folder)",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
             // The file inside makes the folder non-empty, so setting it aside has to keep its
             // contents rather than just delete an empty folder.
             write_bytes(p / "inside", "x");
         },
         true},
        {"removed", [](const fs::path& p) { fs::remove(p); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(save_score_twice());
        c.damage(primary());
        const bool was_folder = fs::is_directory(primary());
        // The damaged bytes are read before the store opens, because opening moves the file away.
        const std::string damaged = was_folder ? "" : read_bytes(primary());

        LogCapture log;
        PrefStore store = open_store();
        // The score is 1, not 2: falling back to the backup loses the last save but nothing older.
        EXPECT_EQ(store.get_int("score"), 1);
        EXPECT_EQ(lines_containing(log, "restored 1 values from backup"), 1)
            << ::testing::PrintToString(log.texts());

        const auto aside = entries_starting_with(dir_, "prefs.txt.corrupt-");
        if (!c.sets_aside) {
            EXPECT_TRUE(aside.empty());
            continue;
        }
        // Fatal, because the lines below index the first entry.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(lines_containing(log, "set aside as " + aside[0].filename().string()), 1);
        if (was_folder)
            EXPECT_TRUE(fs::exists(aside[0] / "inside"));
        else
            EXPECT_EQ(read_bytes(aside[0]), damaged);
        // Loading from the backup does not write a new primary. Until the next save the backup is
        // the only good copy.
        EXPECT_FALSE(fs::exists(primary()));

        // The next save puts a good primary back.
        store.set_int("score", 3);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(decode_prefs(read_bytes(primary())), (PrefMap{{"score", 3}}));
    }
}

TEST_F(PrefFileTest, BothDamagedStartsEmptyAndKeepsEveryDamagedFile) {
    // write_bytes does not create folders, and no save has made this one yet.
    fs::create_directories(dir_);
    // Twice, so the second set-aside of each file (likely in the same second) must pick a new name.
    for (int run = 0; run < 2; ++run) {
        // The header and the record are valid, but there is no checksum line, so the file counts
        // as damaged.
        write_bytes(primary(), "snackstack-prefs 1\ni a 1\n");
        // The text differs per run, so that the comparison at the end can tell two kept files from
        // one file's content stored twice.
        write_bytes(backup(), "junk " + std::to_string(run));
        LogCapture log;
        PrefStore store = open_store();
        EXPECT_TRUE(store.values().empty());
        EXPECT_TRUE(log.contains("prefs: no usable backup; starting with empty prefs"))
            << ::testing::PrintToString(log.texts());
        EXPECT_EQ(lines_containing(log, "prefs: backup " + backup().string() + " is damaged"), 1);
    }
    EXPECT_EQ(entries_starting_with(dir_, "prefs.txt.corrupt-").size(), 2u);
    const auto backups = entries_starting_with(dir_, "prefs.txt.bak.corrupt-");
    ASSERT_EQ(backups.size(), 2u);
    // "junk 0" and "junk 1" must both survive. A reused name would have overwritten the first.
    EXPECT_NE(read_bytes(backups[0]), read_bytes(backups[1]));
}

TEST_F(PrefFileTest, FailedWriteIsLoggedKeptAndRetried) {
    struct Case {
        const char* name;
        // block makes saving impossible and unblock removes the obstacle again. Both act on the
        // data folder while the store stays open.
        void (*block)(const fs::path& dir);
        void (*unblock)(const fs::path& dir);
    };
    // The first case takes away the whole folder, backup included. The second leaves the folder
    // usable but puts a non-empty folder where the finished file has to go, so the save can get
    // some way before it fails.
    const std::vector<Case> cases = {
        {"data folder replaced by a file",
         [](const fs::path& d) {
             fs::remove_all(d);
             write_bytes(d, "in the way");
         },
         [](const fs::path& d) { fs::remove(d); }},
        {"prefs file path taken by a folder",
         [](const fs::path& d) {
             fs::remove(d / "prefs.txt");
             fs::create_directories(d / "prefs.txt" / "in-the-way");
         },
         [](const fs::path& d) { fs::remove_all(d / "prefs.txt"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        PrefStore store = open_store();
        store.set_int("score", 1);
        ASSERT_TRUE(store.flush());
        ASSERT_TRUE(store.flush()); // the backup now holds score 1 too

        c.block(dir_);
        LogCapture log;
        store.set_int("score", 2);
        // This is the first failed attempt. The store stays dirty, so flush_if_dirty on the next
        // line tries again and makes the second, which gives the "2 failed attempts" in the log
        // further down.
        EXPECT_FALSE(store.flush());
        EXPECT_FALSE(store.flush_if_dirty());
        EXPECT_TRUE(store.dirty());
        EXPECT_EQ(store.get_int("score"), 2);
        // Logged once, not once per frame.
        EXPECT_EQ(lines_containing(log, "prefs: save failed"), 1) << ::testing::PrintToString(log.texts());
        // In the first case the data folder is now a plain file, and listing it would throw.
        if (fs::is_directory(dir_)) {
            EXPECT_TRUE(entries_starting_with(dir_, "prefs.txt.tmp").empty()) << "a failed save leaves nothing behind";
            // A save that fails must not have rotated or damaged the backup, since it may be the
            // only good copy.
            EXPECT_EQ(decode_prefs(read_bytes(backup())), (PrefMap{{"score", 1}}));
        }

        c.unblock(dir_);
        EXPECT_TRUE(store.flush_if_dirty());
        EXPECT_FALSE(store.dirty());
        EXPECT_TRUE(log.contains("prefs: saved after 2 failed attempts"))
            << ::testing::PrintToString(log.texts());
        // A second store reads the value back from disk, so this does not depend on what the first
        // one holds in memory.
        EXPECT_EQ(open_store().get_int("score"), 2);
    }
}

// A store that cannot be written, saved from the frame loop: 20 s at 60 frames a second, a value changed every
// other frame. Tries come after pauses of 1, 2, 4, then 5 s, the failure is logged once, and the values wait.
TEST(PrefStore, AStoreThatCannotBeWrittenIsTriedAgainAfterGrowingPausesAndLoggedOnce) {
    auto owned = std::make_unique<MemoryPrefBackend>();
    MemoryPrefBackend* backend = owned.get();
    PrefStore store(std::move(owned));
    backend->set_fail_saves(true);
    LogCapture log;
    // Time is a plain number handed to the store, so 20 seconds of frames run without waiting.
    double now = 0;
    std::vector<double> tried_at;
    for (int frame = 0; frame < 1200; ++frame, now += 1.0 / 60) {
        if (frame % 2 == 0) store.set_int("coins", frame);
        // The attempt counter shows whether a try was made. The return value cannot, as it is
        // false both for a failed try and for a pause.
        const int before = backend->attempts();
        store.flush_when_due(now);
        if (backend->attempts() > before) tried_at.push_back(now);
    }
    // The gaps are 1, 2, 4, 5 and 5 seconds. The next try would come at 22, after the 20 seconds
    // simulated here.
    const std::vector<double> expected = {0, 1, 3, 7, 12, 17};
    ASSERT_EQ(tried_at.size(), expected.size()) << ::testing::PrintToString(tried_at);
    // A try happens on the first frame at or after its due time, so it can be a frame late. The
    // tolerance of 0.05 s is three frames.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(tried_at[i], expected[i], 0.05) << i;
    EXPECT_EQ(lines_containing(log, "prefs: save failed"), 1) << ::testing::PrintToString(log.texts());
    // Values are set on even frames only, and the last even frame below 1200 is 1198.
    EXPECT_EQ(store.get_int("coins"), 1198);
    EXPECT_TRUE(store.dirty());

    // The disk comes back: the next due try saves everything, says how many failed, and the pause starts over.
    backend->set_fail_saves(false);
    // The clock goes on from about 20 s, and the pending try falls due at 22 s and succeeds. The
    // frames after it find a clean store and make no further attempt.
    for (; now < 25; now += 1.0 / 60) store.flush_when_due(now);
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(backend->stored().at("coins"), PrefValue(1198));
    EXPECT_TRUE(log.contains("prefs: saved after 6 failed attempts")) << ::testing::PrintToString(log.texts());
    backend->set_fail_saves(true);
    store.set_int("coins", 1);
    EXPECT_FALSE(store.flush_when_due(now));
    // The first pause is 1 s again, so 0.9 s after the failure nothing is tried. That gives 8
    // attempts: 6 failed, 1 successful and 1 new failure.
    EXPECT_FALSE(store.flush_when_due(now + 0.9));
    EXPECT_EQ(backend->attempts(), 8);
    EXPECT_EQ(lines_containing(log, "prefs: save failed"), 2);
}

// A value set to be saved soon (a clock's seconds) is no save of its own every second: it waits its pause, unless
// another change or a flush on quit or focus loss takes it along first.
TEST(PrefStore, AValueSetToBeSavedSoonWaitsItsPauseUnlessSomethingElseIsSaved) {
    auto owned = std::make_unique<MemoryPrefBackend>();
    MemoryPrefBackend* backend = owned.get();
    PrefStore store(std::move(owned));
    enum class Then { Nothing, OtherChange, FlushIfDirty };
    struct Case {
        const char* what;
        Then then;
        double saved_after; // seconds of frames from the first change to its save
    };
    for (const Case& c : {Case{"alone", Then::Nothing, PrefStore::kSoonPause}, Case{"with a coin", Then::OtherChange, 1.0},
                          Case{"on focus loss", Then::FlushIfDirty, 1.0}}) {
        const int saves = backend->save_count();
        const double start = 100.0 * saves;
        double saved_at = -1;
        int value = 0;
        for (double now = start; now < start + 2 * PrefStore::kSoonPause && saved_at < 0; now += 1.0 / 60) {
            store.set_int_soon("clock", ++value); // a new value every frame
            EXPECT_TRUE(store.dirty()) << c.what;
            if (now >= start + 1.0 && c.then == Then::OtherChange) store.set_int("coins", saves);
            if (now >= start + 1.0 && c.then == Then::FlushIfDirty) {
                EXPECT_TRUE(store.flush_if_dirty());
            }
            store.flush_when_due(now);
            if (backend->save_count() > saves) saved_at = now;
        }
        EXPECT_NEAR(saved_at - start, c.saved_after, 0.05) << c.what;
        EXPECT_EQ(backend->save_count(), saves + 1) << c.what << ": one save";
        EXPECT_EQ(backend->stored().at("clock"), PrefValue(value)) << c.what << ": the value as it was last set";
        EXPECT_FALSE(store.dirty()) << c.what;
    }
}

// Names in the data folder are not to be trusted: someone may have planted a link or a FIFO under any of them.
TEST_F(PrefFileTest, LinksPlantedBesideTheFilesAreNeverWrittenThroughOrKept) {
    fs::create_directories(dir_);
    const fs::path victim = root_ / "victim";
    write_bytes(victim, "precious");
    // If a save simply opened its temporary name for writing, the bytes would go through the link
    // into victim.
    for (const char* name : {"prefs.txt.tmp", "prefs.txt.bak.tmp"}) fs::create_symlink(victim, dir_ / name);
    {
        PrefStore store = open_store();
        // More than one save is needed to use both temporary names, because the first has no
        // earlier primary to back up. After the third, the primary holds 3 and the backup 2.
        for (int v = 1; v <= 3; ++v) {
            store.set_int("score", v);
            ASSERT_TRUE(store.flush());
        }
    }
    EXPECT_EQ(read_bytes(victim), "precious");
    // symlink_status looks at the entry itself. Plain status would follow a link and report the
    // regular file behind it.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(primary())));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(backup())));
    EXPECT_EQ(decode_prefs(read_bytes(backup())), (PrefMap{{"score", 2}}));

    // A primary replaced by a link to a good prefs file elsewhere: not followed, set aside as it is, the backup
    // read instead, and the file it points to never touched.
    const fs::path elsewhere = root_ / "elsewhere.txt";
    // The target is a valid prefs file with a score of its own, so a store that followed the link
    // would read 7 instead of the backup's 2.
    write_bytes(elsewhere, encode_prefs({{"score", 7}}));
    fs::remove(primary());
    fs::create_symlink(elsewhere, primary());
    {
        LogCapture log;
        PrefStore store = open_store();
        EXPECT_EQ(store.get_int("score"), 2);
        EXPECT_EQ(lines_containing(log, "is damaged (not a regular file (a link, not followed)); set aside as"), 1)
            << ::testing::PrintToString(log.texts());
        store.set_int("score", 8);
        ASSERT_TRUE(store.flush());
    }
    const auto aside = entries_starting_with(dir_, "prefs.txt.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(aside[0])));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(backup())));
    EXPECT_EQ(decode_prefs(read_bytes(primary())), (PrefMap{{"score", 8}}));
    EXPECT_EQ(read_bytes(elsewhere), encode_prefs({{"score", 7}})) << "the link is set aside, never written through";
}

// Opening a FIFO for reading waits for a writer: start-up would hang. It is set aside like any damage.
TEST_F(PrefFileTest, AFifoOrDeviceInPlaceOfTheFileIsSetAsideWithoutBlocking) {
    struct Case {
        const char* name;
        void (*plant)(const fs::path& primary);
    };
    const std::vector<Case> cases = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(save_score_twice());
        fs::remove(primary());
        c.plant(primary());
        LogCapture log;
        auto loading = std::async(std::launch::async, [this] { return open_store().get_int("score"); });
        if (loading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            // Let the blocked reader go, so the failure is reported instead of hanging the run.
            const int w = ::open(primary().c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0) ::close(w);
            loading.wait();
            ADD_FAILURE() << "loading blocked on " << c.name;
            continue;
        }
        EXPECT_EQ(loading.get(), 1) << "the backup is used";
        EXPECT_EQ(lines_containing(log, "is damaged (not a regular file ("), 1)
            << ::testing::PrintToString(log.texts());
        EXPECT_FALSE(fs::exists(fs::symlink_status(primary())));
        EXPECT_EQ(entries_starting_with(dir_, "prefs.txt.corrupt-").size(), 1u);
    }
}

// Runs in the forked child until killed: bump every value, flush, report the counter that is now on disk.
[[noreturn]] void write_until_killed(const fs::path& dir, int report_fd, int fillers) {
    PrefStore store(std::make_unique<FilePrefBackend>(dir));
    // Continues from what the previous, killed writer left on disk, or from 0 on the first run, so
    // counters keep rising over all the kills.
    int counter = store.get_int("counter");
    for (;;) {
        ++counter;
        store.set_int("counter", counter);
        // Everything else is derived from the counter, so a file mixing two saves would contradict
        // itself. The fillers also make the file longer, which gives a kill more of a write to
        // land in.
        store.set_float("half", static_cast<float>(counter) * 0.5f);
        store.set_int("odd key=\n%", -counter);
        for (int i = 0; i < fillers; ++i)
            store.set_int("filler." + std::to_string(i), counter + i);
        // _exit skips the exit handlers and buffers that the child inherited from the test
        // process. The codes 3 and 4 show up in the parent's message if the writer stops by
        // itself.
        if (!store.flush()) ::_exit(3);
        // The report comes after the flush, so a reported counter is already saved. The reverse
        // order would let the parent expect a value that never reached the disk.
        if (::write(report_fd, &counter, sizeof counter) != static_cast<ssize_t>(sizeof counter)) ::_exit(4);
    }
}

// Waits up to `timeout_ms` for the writer's next report.
bool next_report(int fd, int& counter, int timeout_ms) {
    // A closed pipe also wakes poll. The read then returns 0 and the result is false with counter
    // unchanged, so the caller keeps the last value it received.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) != 1) return false;
    return ::read(fd, &counter, sizeof counter) == static_cast<ssize_t>(sizeof counter);
}

TEST_F(PrefFileTest, EveryCompletedFlushSurvivesSigkill) {
    constexpr int kKills = 64;
    constexpr int kFillers = 40;
    std::mt19937 rng(20240611);
    // Kill points follow the writer's progress rather than the clock, so a slow or busy machine
    // spreads them the same way: after 0-4 reported flushes, then up to about two flushes more.
    std::uniform_int_distribution<int> flushes_first(0, 4);
    std::uniform_int_distribution<int> delay_us(0, 1500);
    int floor = 0; // every counter up to this one was reported as flushed
    for (int kill_no = 0; kill_no < kKills; ++kill_no) {
        SCOPED_TRACE("kill " + std::to_string(kill_no));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            write_until_killed(dir_, fds[1], kFillers);
        }
        ::close(fds[1]);
        int reported = floor;
        bool reporting = true;
        for (int n = flushes_first(rng); n > 0 && reporting; --n)
            reporting = next_report(fds[0], reported, 60000); // a minute: only a writer that stopped
        ::usleep(static_cast<useconds_t>(delay_us(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "writer exited on its own: " << status;
        ASSERT_TRUE(reporting) << "writer stopped reporting flushes";
        // The writer is gone, so this ends at its last report.
        while (next_report(fds[0], reported, 0)) {
        }
        ::close(fds[0]);
        ASSERT_GE(reported, floor);
        floor = reported;

        LogCapture log;
        PrefStore store = open_store();
        ASSERT_FALSE(has_warning_or_error(log)) << ::testing::PrintToString(log.texts());
        const int counter = store.get_int("counter");
        // At most one flush can have finished without being reported.
        ASSERT_GE(counter, floor);
        ASSERT_LE(counter, floor + 1);
        ASSERT_EQ(store.get_float("half"), static_cast<float>(counter) * 0.5f);
        ASSERT_EQ(store.get_int("odd key=\n%"), -counter);
        for (int i = 0; i < kFillers && counter > 0; ++i)
            ASSERT_EQ(store.get_int("filler." + std::to_string(i)), counter + i);
        // The backup must be whole at every instant too.
        if (fs::exists(backup())) {
            const auto kept = decode_prefs(read_bytes(backup()));
            ASSERT_TRUE(kept.has_value());
            ASSERT_LE(std::get<std::int32_t>(kept->at("counter")), counter);
        }
        floor = counter;
    }
}

} // namespace
} // namespace engine
