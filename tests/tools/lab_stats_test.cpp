// Board statistics: the figures per band on a small known range, the JSON, the picture and the arguments.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sched.h>
#include <unistd.h>

#include "engine/log.h"
#include "tools/lab_stats.h"

namespace {
int run_lab(const std::string& args, std::string& out) {
    FILE* p = popen((std::string(SNACK_LAB_PATH) + " " + args + " 2>&1").c_str(), "r");
    std::array<char, 4096> buf{};
    out.clear();
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    return WEXITSTATUS(pclose(p));
}
} // namespace

// Seed 61 of the 50-79 band is a hopeless first draw; everything the redraw leaves must be solvable.
TEST(LabStats, FiguresPerBandOnAKnownRange) {
    engine::Log::set_stderr_enabled(false);
    const auto bands = lab::board_stats(48, 50, 70);
    engine::Log::set_stderr_enabled(true);
    ASSERT_EQ(bands.size(), 2u);
    const lab::BandStats& low = bands[0];
    const lab::BandStats& high = bands[1];
    EXPECT_EQ(low.first_level, 48);
    EXPECT_EQ(low.last_level, 49);
    EXPECT_EQ(low.boards, 140);
    EXPECT_EQ(low.solvable_first_draw, 140);
    EXPECT_EQ(high.first_level, 50);
    EXPECT_EQ(high.last_level, 50);
    EXPECT_EQ(high.boards, 70);
    EXPECT_EQ(high.solvable_first_draw, 69);
    for (const auto& b : bands) {
        EXPECT_EQ(b.unsolvable, 0);
        EXPECT_LE(b.solution_moves.min, b.solution_moves.median);
        EXPECT_LE(b.solution_moves.median, b.solution_moves.max);
        EXPECT_GE(b.opening_moves.min, 1.0);
        EXPECT_LE(b.solve_us_median, b.solve_us_worst);
        EXPECT_FALSE(b.worst_board.empty());
    }
    // 3 slices and 7 extras: 12 pieces, and every move joins two stacks, so every solution is 11 moves long.
    EXPECT_EQ(low.solution_moves.min, 11);
    EXPECT_EQ(low.solution_moves.max, 11);
    // 4 slices and 4 to 7 extras: 11 to 14 pieces.
    EXPECT_GE(high.solution_moves.min, 10);
    EXPECT_LE(high.solution_moves.max, 13);

    const auto j = lab::stats_json(bands, 48, 50, 70);
    EXPECT_EQ(j["bands"][1]["redrawn"], 1);
    EXPECT_NEAR(j["bands"][1]["solvable_first_draw"].get<double>(), 69.0 / 70.0, 1e-9);
    const std::string table = lab::stats_table(bands);
    EXPECT_NE(table.find("48-49"), std::string::npos) << table;
    EXPECT_NE(table.find("98.57%"), std::string::npos) << table;
}

// The boards shared out over threads give the same figures as one thread: every count, spread and band, in the
// same order (the solver's times, being measurements, are left out of the comparison).
TEST(LabStats, TheSameFiguresWhateverTheNumberOfJobs) {
    auto counted = [](const std::vector<lab::BandStats>& bands) {
        nlohmann::json j = lab::stats_json(bands, 45, 105, 13);
        for (auto& b : j["bands"]) b.erase("solve_us");
        return j.dump();
    };
    engine::Log::set_stderr_enabled(false);
    const std::string one = counted(lab::board_stats(45, 105, 13, 1));
    std::vector<std::string> many;
    for (int jobs : {2, 3, 8, 64}) many.push_back(counted(lab::board_stats(45, 105, 13, jobs)));
    engine::Log::set_stderr_enabled(true);
    EXPECT_EQ(nlohmann::json::parse(one)["bands"].size(), 4u) << one;
    for (const std::string& m : many) EXPECT_EQ(m, one);

    std::string out;
    EXPECT_EQ(run_lab("stats --from 0 --to 3 --seeds 2 --jobs 3", out), 0) << out;
    for (const char* bad : {"--jobs 0", "--jobs -2", "--jobs 1025", "--jobs x"}) {
        EXPECT_EQ(run_lab(std::string("stats --from 0 --to 3 --seeds 2 ") + bad, out), 2) << bad;
        EXPECT_NE(out.find("--jobs needs"), std::string::npos) << bad << ": " << out;
    }
}

// --jobs defaults to the cores the process may run on (as under taskset), not the machine's count.
TEST(LabStats, DefaultJobsAreTheCoresThisThreadMayRunOn) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(lab::usable_cores(), CPU_COUNT(&all));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int on_one = lab::usable_cores();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(on_one, 1);
}

TEST(LabStats, CommandWritesJsonAndAPictureAndRefusesBadRanges) {
    char dir_tmpl[] = "/tmp/snackstack-stats-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir_tmpl), nullptr);
    const std::string dir = dir_tmpl, json = dir + "/s.json", png = dir + "/s.png";
    std::string out;
    ASSERT_EQ(run_lab("stats --from 0 --to 12 --seeds 5 --json " + json + " --plot " + png, out), 0) << out;
    EXPECT_NE(out.find("10-12"), std::string::npos) << out;
    std::ifstream j(json);
    const auto parsed = nlohmann::json::parse(j, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded());
    EXPECT_EQ(parsed["bands"].size(), 3u);
    EXPECT_EQ(parsed["bands"][2]["boards"], 15);
    std::ifstream p(png, std::ios::binary);
    char magic[8] = {};
    p.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    for (const char* bad : {"stats --from 5 --to 3 --seeds 10", "stats --from 0 --to 3 --seeds 0", "stats --from 0 --seeds 2",
                            "stats --from -1 --to 3 --seeds 2", "stats --from 0 --to 1 --seeds 2 --json",
                            "stats --from 0 --to 1000000 --seeds 1000000", "stats --from 0 --to 10000 --seeds 1001"}) {
        EXPECT_EQ(run_lab(bad, out), 2) << bad;
        EXPECT_NE(out.find("snackstack-lab: "), std::string::npos) << bad << ": " << out;
    }
    EXPECT_NE(out.find("stats would generate 10011001 boards (levels x seeds); at most 10000000 in one run"),
              std::string::npos) << out;
    EXPECT_EQ(run_lab("stats --from 0 --to 0 --seeds 1 --plot " + dir + "/no/such/folder/x.png", out), 1) << out;
    // A full disk shows only when the file is closed (or stdout flushed): still a failure, not a success.
    EXPECT_EQ(run_lab("stats --from 0 --to 0 --seeds 1 --json /dev/full", out), 1) << out;
    EXPECT_NE(out.find("cannot write /dev/full"), std::string::npos) << out;
    EXPECT_EQ(run_lab("stats --from 0 --to 0 --seeds 1 >/dev/full", out), 1) << out;
    std::filesystem::remove_all(dir);
}
