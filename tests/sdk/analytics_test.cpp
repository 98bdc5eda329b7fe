// Analytics: JSON Lines on the writer thread, the size cap with one rotation, and the recorder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "sdk/analytics/analytics.h"

using namespace sdk::analytics;

namespace {

// Checks the analytics backends by reading back what they produce. FileAnalytics queues events for
// a writer thread, so a test has to call flush or let the object be destroyed before it reads the
// files; read_lines then parses each line, and a line that is not JSON throws and fails the test.
// TempDir gives each file test its own folder and is declared ahead of the backend, so the folder
// is removed only after the writer is done. The recorder and the line formatter are tested without
// files.
std::vector<nlohmann::json> read_lines(const std::filesystem::path& p) {
    std::vector<nlohmann::json> out;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so it needs a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/snack-analytics-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

} // namespace

TEST(Analytics, FileBackendAppendsOneJsonObjectALine) {
    TempDir dir;
    {
        // The data folder does not exist yet; the backend has to create it.
        FileAnalytics a(dir.path / "data");
        a.start();
        a.design_event("eventName", 50.0);
        a.ad_event(AdAction::FailedShow, AdType::Interstitial, "localads", "");
        a.design_event("quote\"and\nnewline", 1.5);
    } // the destructor writes what is queued
    auto lines = read_lines(dir.path / "data" / "analytics.jsonl");
    // Still four lines although one name contains a line break: it is written escaped, so it
    // cannot split the record.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["event"], "start");
    EXPECT_EQ(lines[1]["event"], "design");
    EXPECT_EQ(lines[1]["name"], "eventName");
    EXPECT_DOUBLE_EQ(lines[1]["value"].get<double>(), 50.0);
    EXPECT_EQ(lines[2]["action"], "FailedShow");
    EXPECT_EQ(lines[2]["type"], "Interstitial");
    EXPECT_EQ(lines[2]["network"], "localads");
    EXPECT_EQ(lines[2]["placement"], "");
    EXPECT_EQ(lines[3]["name"], "quote\"and\nnewline");
    for (auto& l : lines) EXPECT_TRUE(l["t"].is_number());
}

TEST(Analytics, FileStaysUnderItsCapWithOneRotation) {
    TempDir dir;
    const std::size_t cap = 600;
    FileAnalytics a(dir.path, cap);
    // Forty events are more than two files of 600 bytes can hold, so the oldest are lost and
    // rotation happens more than once.
    for (int i = 0; i < 40; ++i) a.design_event("event" + std::to_string(i), i);
    a.flush();
    EXPECT_LE(std::filesystem::file_size(a.file_path()), cap);
    EXPECT_LE(std::filesystem::file_size(a.rotated_path()), cap);
    auto current = read_lines(a.file_path()), older = read_lines(a.rotated_path());
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(older.empty());
    EXPECT_EQ(current.back()["name"], "event39");
    // Only one older file is kept: the rotated file holds the events just before the current file's first.
    const int first_current = std::stoi(current.front()["name"].get<std::string>().substr(5));
    // The number follows the five letters of "event": if the current file starts with event37, the
    // rotated one must end with event36, so nothing is lost or repeated at the seam.
    EXPECT_EQ(older.back()["name"], "event" + std::to_string(first_current - 1));
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path)) files += e.is_regular_file();
    EXPECT_EQ(files, 2);
}

// Names in the data folder are not to be trusted: a link there is never written through, and nothing planted
// under the name (a FIFO above all: opening it for writing waits for a reader) holds the game.
TEST(Analytics, WhatIsPlantedUnderTheFileNamesIsSetAsideNeverFollowedAndNeverBlocks) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        const char* planted; // the file name that gets it
        // A plain function pointer is enough, since the lambdas capture nothing; the FIFO and
        // folder cases ignore the victim.
        void (*plant)(const fs::path& at, const fs::path& victim);
    };
    const Case cases[] = {
        {"link to another file", "analytics.jsonl", [](const fs::path& at, const fs::path& v) { fs::create_symlink(v, at); }},
        {"FIFO", "analytics.jsonl", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"folder", "analytics.jsonl", [](const fs::path& at, const fs::path&) { fs::create_directories(at / "x"); }},
        {"link as the rotated file", "analytics.jsonl.1",
         [](const fs::path& at, const fs::path& v) { fs::create_symlink(v, at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The victim lies outside the data folder, so a write can reach it only through a planted
        // link.
        const fs::path data = dir.path / "data", victim = dir.path / "victim";
        fs::create_directories(data);
        std::ofstream(victim) << "precious\n";
        c.plant(data / c.planted, victim);
        engine::LogCapture log;
        // The writing runs on a thread of its own so that the test can give up waiting. The future
        // of std::async waits in its destructor, so a blocked writer has to be released before the
        // loop goes on.
        auto writing = std::async(std::launch::async, [&] {
            // The cap of 400 bytes is small enough for twelve events to force a rotation, which
            // brings the planted rotated name into play as well.
            FileAnalytics a(data, 400);
            for (int i = 0; i < 12; ++i) a.design_event("event" + std::to_string(i), i);
        }); // the destructor writes what is queued
        if (writing.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            // Let a blocked writer go, so the failure is reported instead of hanging the run.
            const int r = ::open((data / c.planted).c_str(), O_RDONLY | O_NONBLOCK);
            // The read end stays open until the writer has finished; opening it is what lets a
            // writer waiting on the FIFO continue.
            writing.wait();
            if (r >= 0) ::close(r);
            ADD_FAILURE() << "the writer blocked";
            continue;
        }
        std::ifstream in(victim);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "precious\n");
        // symlink_status looks at the name itself. Plain status would follow a link and report its
        // target as a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "analytics.jsonl")));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "analytics.jsonl.1")));
        const auto lines = read_lines(data / "analytics.jsonl");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back()["name"], "event11");
        // Only something planted under the current file's name has to be kept aside and logged,
        // once each; for the rotated name the checks above are enough.
        if (std::string(c.planted) == "analytics.jsonl") {
            int aside = 0, lines_logged = 0;
            for (auto& e : fs::directory_iterator(data)) aside += e.path().filename().string().starts_with("analytics.jsonl.corrupt-");
            for (auto& t : log.texts()) lines_logged += t.find("set aside as analytics.jsonl.corrupt-") != std::string::npos;
            EXPECT_EQ(aside, 1);
            EXPECT_EQ(lines_logged, 1) << ::testing::PrintToString(log.texts());
        }
    }
}

TEST(Analytics, AFullQueueDropsAndCountsInsteadOfWaiting) {
    TempDir dir;
    // With room for no events, the very first one is dropped, so the count does not depend on how
    // fast the writer runs.
    FileAnalytics a(dir.path, 1u << 20, /*max_queued=*/0);
    a.design_event("never queued", 1);
    a.flush();
    EXPECT_EQ(a.dropped(), 1u);
    // The writer opens its file as it starts, whenever its thread runs: nothing may be in it.
    EXPECT_TRUE(!std::filesystem::exists(a.file_path()) || std::filesystem::file_size(a.file_path()) == 0);
}

TEST(Analytics, RecorderKeepsCallsInOrderUntilTaken) {
    auto r = std::make_shared<RecordingAnalytics>();
    // While scope lives, analytics() leads to r; the test keeps its own pointer to read the calls
    // back.
    ScopedAnalytics scope(r);
    analytics().start();
    analytics().design_event("eventName", 50.0);
    analytics().ad_event(AdAction::Clicked, AdType::Interstitial, "localads", "");
    auto e = r->take_events();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].kind, RecordingAnalytics::Event::Kind::Start);
    EXPECT_EQ(e[1].name, "eventName");
    EXPECT_EQ(e[2].action, AdAction::Clicked);
    EXPECT_TRUE(r->take_events().empty());
}

TEST(Analytics, EveryLineIsJsonWhateverTheNameAndValue) {
    struct Case {
        std::string name;
        double value;
        // What a parser must read back, which differs from what went in when the input cannot be
        // written as JSON.
        std::string name_read;
        nlohmann::json value_read;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Valid UTF-8 and control characters come back unchanged. In the malformed cases each bad byte
    // becomes one replacement character: the two bytes of the cut sequence give two, the three of
    // the surrogate give three. JSON has no NaN, so it is read back as null.
    const Case cases[] = {
        {"plain", 3, "plain", 3},
        {"tab\tbell\x07" "del\x7f", 0.1, "tab\tbell\x07" "del\x7f", 0.1},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8d\x9e", -2.5e-7, "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8d\x9e", -2.5e-7},
        {"cut \xe2\x82", 1e300, "cut \xef\xbf\xbd\xef\xbf\xbd", 1e300},
        {"bad \xff\xc0\xaf", nan, "bad \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", nullptr},
        {"surrogate \xed\xa0\x80", 12345678901234.0, "surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", 12345678901234.0},
    };
    for (const Case& c : cases) {
        // The time's fraction is .125, an eighth, which a double holds exactly.
        const std::string text = design_line(1766480400.125, c.name, c.value);
        nlohmann::json j;
        ASSERT_NO_THROW(j = nlohmann::json::parse(text)) << text;
        EXPECT_EQ(j["name"], c.name_read) << text;
        if (c.value_read.is_null()) EXPECT_TRUE(j["value"].is_null()) << text;
        else EXPECT_DOUBLE_EQ(j["value"].get<double>(), c.value_read.get<double>()) << text;
        EXPECT_DOUBLE_EQ(j["t"].get<double>(), 1766480400.125);
        // A value such as 0.1 printed with 17 digits becomes 0.10000000000000001, and 1e300
        // written out in full is mostly zeros; a run of seven zeros catches both.
        EXPECT_EQ(text.find("0000000"), std::string::npos) << "the shortest digits: " << text;
    }
}
