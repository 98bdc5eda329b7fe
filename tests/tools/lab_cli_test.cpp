// The lab as a program: its exit codes, its usage text and the output of each command.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {
struct Run {
    int code;
    std::string out;
};

// With `with_errors` the lab's stderr comes after its stdout in `out`.
Run run(const std::string& args, const std::string& input = "", bool with_errors = false) {
    std::string cmd = std::string(SNACK_LAB_PATH) + " " + args + (with_errors ? " 2>&1" : " 2>/dev/null");
    if (!input.empty()) cmd = "printf '" + input + "' | " + cmd; // the input's \n escapes become new lines
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    int status = pclose(p);
    return {WEXITSTATUS(status), out};
}
} // namespace

TEST(LabCli, HelpAndBadArgumentsAndBadScriptLines) {
    auto help = run("--help");
    EXPECT_EQ(help.code, 0);
    for (const char* cmd : {"generate", "drive", "solve", "play"}) EXPECT_NE(help.out.find(cmd), std::string::npos) << cmd;
    struct Case {
        const char* args;
    };
    for (const Case& c : {Case{"generate"}, Case{"generate --level x"}, Case{"generate --level 1 --width 100"},
                          Case{"frobnicate"}, Case{"generate --level 1 --bogus 2"}, Case{"solve --seed 3"}})
        EXPECT_EQ(run(c.args).code, 2) << c.args;
    // Both forms of a value give the same answer; a fault is one line on stderr, and nothing on stdout.
    const auto spaced = run("solve --level 12 --seed 3"), joined = run("solve --level=12 --seed=3");
    EXPECT_EQ(joined.code, 0);
    EXPECT_EQ(joined.out, spaced.out);
    EXPECT_FALSE(joined.out.empty());
    EXPECT_EQ(run("solve --level --seed 3", "", true).out, "snackstack-lab: --level needs a level index, not the option '--seed'\n");
    EXPECT_EQ(run("drive --level 0 --seed 1", "frames 2\\nswipe 0 0 sideways\\n").code, 2);
    EXPECT_EQ(run("drive --level 0 --seed 1", "# a comment\\nframes 2\\n\\ndump\\n").code, 0);
}

// Out-of-range numbers and a data folder that is a file are refused with a message, as the desktop game does.
TEST(LabCli, RangesAndTheDataFolderAreCheckedBeforeAnythingRuns) {
    char file_tmpl[] = "/tmp/snackstack-lab-file-XXXXXX";
    const int fd = mkstemp(file_tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    struct Case {
        std::string args, message;
    };
    for (const Case& c : std::vector<Case>{
             {"generate --level 1099511627776", "--level needs a level index from 0 to 1000000, not 1099511627776"},
             {"generate --level -1", "--level needs a level index from 0 to 1000000, not -1"},
             {"drive --scene 99", "--scene needs a build index from 0 to 7, not 99"},
             {"drive --scene -1", "--scene needs a build index from 0 to 7, not -1"},
             {"drive --data-dir " + std::string(file_tmpl), "--data-dir '" + std::string(file_tmpl) + "' is not a folder"}}) {
        auto r = run(c.args, "dump\\n", true);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.out.find("snackstack-lab: " + c.message + "\n"), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_EQ(r.out.find("prefs:"), std::string::npos) << "nothing was opened: " << r.out;
    }
    unlink(file_tmpl);
    EXPECT_EQ(run("generate --level 1000000 --seed 1").code, 0);
    EXPECT_EQ(run("drive --scene 7", "frames 2\\n").code, 0);
}

// Seeds cover 0 .. 2^64 - 1; a sign is refused rather than wrapped round to the largest.
TEST(LabCli, SeedsAreUnsignedAndTheLargestIsTaken) {
    const auto largest = run("generate --level 20 --seed 18446744073709551615", "", true);
    EXPECT_EQ(largest.code, 0) << largest.out;
    for (const char* bad : {"-1", "-18446744073709551615", "18446744073709551616", "+3"}) {
        auto r = run(std::string("generate --level 20 --seed ") + bad, "", true);
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_NE(r.out.find("--seed needs a whole number from 0 to 18446744073709551615, got '" + std::string(bad) + "'"),
                  std::string::npos) << r.out;
    }
}

// A script line is at most 64 KB: a longer one is refused by its number, whatever its length, and what the lab
// echoes of a script shows its control bytes escaped.
TEST(LabCli, LongScriptLinesAreRefusedAndEchoedBytesEscaped) {
    char tmpl[] = "/tmp/snackstack-lab-script-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    auto drive = [&](const std::string& script) {
        FILE* f = std::fopen(tmpl, "wb");
        std::fwrite(script.data(), 1, script.size(), f);
        std::fclose(f);
        return run("drive --level 0 --seed 1 < " + std::string(tmpl), "", true);
    };
    const std::string fits = "# " + std::string(65536 - 2, 'a');
    EXPECT_EQ(drive("frames 1\n" + fits + "\nframes 1\n" + fits).code, 0);
    for (std::size_t length : {std::size_t{65537}, std::size_t{8} << 20}) {
        auto r = drive("frames 1\nclick " + std::string(length - 6, 'a') + "\nframes 1\n");
        EXPECT_EQ(r.code, 2) << length;
        EXPECT_EQ(r.out, "snackstack-lab: line 2: longer than 65536 bytes\n") << length;
    }
    auto escaped = drive("click \x1b[31mred\x07\x7f\xc3\xa9\n");
    EXPECT_EQ(escaped.code, 2);
    EXPECT_EQ(escaped.out, "snackstack-lab: line 1: no active button '\\x1b[31mred\\x07\\x7f\xc3\xa9'\n");
    const auto longest = drive("click " + std::string(60000, 'b') + "\n");
    EXPECT_LT(longest.out.size(), 400u) << "an echo of script text is cut";
    unlink(tmpl);
}

// A pref key (or any text from outside) that is not UTF-8 is written with replacement characters.
TEST(LabCli, DumpWritesBytesThatAreNotUtf8Replaced) {
    auto r = run("drive --level 0 --seed 1", "set-pref k\\377\\376ey int 5\\ndump\\n");
    ASSERT_EQ(r.code, 0) << r.out;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["prefs"]["k\xEF\xBF\xBD\xEF\xBF\xBD" "ey"], 5) << r.out;
}

TEST(LabCli, GeneratePrintsTheRealBoardAndRepeatsForTheSameSeed) {
    auto a = run("generate --level 130 --seed 77"), b = run("generate --level 130 --seed 77");
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(a.out, b.out);
    auto j = nlohmann::json::parse(a.out);
    EXPECT_EQ(j["level"], 130);
    EXPECT_EQ(j["layout"], 9);
    EXPECT_EQ(j["pieces"].size(), j["total_items"].get<std::size_t>());
    EXPECT_GT(j["camera_size"].get<double>(), 0.0);
}

TEST(LabCli, SolveAndPlayAgreeOnTheMoveCount) {
    auto sol = run("solve --level 40 --seed 4");
    ASSERT_EQ(sol.code, 0);
    int lines = 0;
    for (char ch : sol.out) lines += ch == '\n';
    auto play = run("play --level 40 --seed 4");
    ASSERT_EQ(play.code, 0);
    EXPECT_EQ(play.out.rfind("level complete: " + std::to_string(lines) + " moves, ", 0), 0u) << play.out;
    auto many = run("play --level 3 --seed 4 --levels 3");
    EXPECT_EQ(many.code, 0);
    int done = 0;
    for (std::size_t at = 0; (at = many.out.find("level complete", at)) != std::string::npos; ++at) ++done;
    EXPECT_EQ(done, 3) << many.out;
    // --fewest: the number first, then the same solution, which is one of the fewest.
    auto fewest = run("solve --level 40 --seed 4 --fewest");
    ASSERT_EQ(fewest.code, 0);
    EXPECT_EQ(fewest.out, std::to_string(lines) + "\n" + sol.out);
}

// ui-audit runs its script (the script's dumps going to stderr) and prints exactly one line of audit.
TEST(LabCli, UiAuditPrintsOneLineAfterItsScript) {
    auto r = run("ui-audit --scene 0 --width 540 --height 960", "dump\\nclick Script_Menu.Concent_NoThanks()\\nframes 2\\n");
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    auto j = nlohmann::json::parse(r.out);
    ASSERT_TRUE(j["texts"].is_array());
    ASSERT_TRUE(j["overlaps"].is_array());
    bool title = false;
    for (auto& t : j["texts"]) {
        EXPECT_TRUE(t["px"].is_number() && t["contrast"].is_number() && t["name"].is_string()) << t.dump();
        title |= t["text"] == "Snack Stack";
    }
    EXPECT_TRUE(title) << "the menu shows once the question is answered";
    EXPECT_EQ(run("ui-audit --scene 0", "bogus\\n").code, 2);
}

// Controls under 44 CSS px are reported and fail the audit: none on the phone sizes (one pixel to a CSS pixel, or
// three), every one of a phone screen counted at three when its pixels are taken for a third of a CSS pixel each.
TEST(LabCli, UiAuditFailsOnControlsUnderFortyFourCssPixels) {
    for (const char* size : {"--width 390 --height 844", "--width 844 --height 390", "--width 1170 --height 2532 --css-scale 3",
                             "--width 2532 --height 1170 --css-scale 3"}) {
        auto r = run(std::string("ui-audit --scene 2 ") + size, "frames 2\n");
        EXPECT_EQ(r.code, 0) << size << ": " << r.out;
        EXPECT_TRUE(nlohmann::json::parse(r.out)["small_targets"].empty()) << size;
    }
    auto small = run("ui-audit --scene 2 --width 390 --height 844 --css-scale 3", "frames 2\n");
    EXPECT_EQ(small.code, 1);
    const auto targets = nlohmann::json::parse(small.out)["small_targets"];
    ASSERT_FALSE(targets.empty());
    for (const auto& t : targets) EXPECT_TRUE(t["css"][0] < 44 || t["css"][1] < 44) << t.dump();
    EXPECT_EQ(run("ui-audit --scene 2 --css-scale 0", "").code, 2);
}

// The drive script's hint: a tap on the Hint button, its answer in the dump, the same move solve prints first.
TEST(LabCli, DriveHintShowsTheFirstMoveOfTheSolution) {
    auto solved = run("solve --level 60 --seed 3");
    ASSERT_EQ(solved.code, 0);
    std::istringstream first(solved.out);
    int col = 0, row = 0;
    std::string dir;
    ASSERT_TRUE(first >> col >> row >> dir);
    auto driven = run("drive --level 60 --seed 3", "dump\\nhint\\nclick levelManager.Tutorial_Ok()\\nframes 1\\nhint\\ndump\\n");
    ASSERT_EQ(driven.code, 0);
    std::istringstream lines(driven.out);
    std::string before, after;
    ASSERT_TRUE(std::getline(lines, before) && std::getline(lines, after));
    EXPECT_TRUE(nlohmann::json::parse(before)["hint"].is_null());
    const nlohmann::json shown = nlohmann::json::parse(after);
    EXPECT_EQ(shown["hint"]["cell"], (nlohmann::json{col, row}));
    EXPECT_EQ(shown["hint"]["dir"], dir);
    // The arrow stands nearer the press point of the stack it names than any other stack's.
    ASSERT_TRUE(shown["hint"]["at"].is_array());
    const float ax = shown["hint"]["at"][0], ay = shown["hint"]["at"][1];
    nlohmann::json nearest;
    float best = 1e9f;
    for (const auto& st : shown["stacks"]) {
        if (!st["press"].is_array()) continue;
        const float d = std::hypot(st["press"][0].get<float>() - ax, st["press"][1].get<float>() - ay);
        if (d < best) best = d, nearest = st["cell"];
    }
    EXPECT_EQ(nearest, shown["hint"]["cell"]);
    EXPECT_EQ(run("drive --level 60 --seed 3", "hint now\\n").code, 2);
}

// `resize W H` turns the window: the next dump shows the level laid out for it, the same as a start at that size.
TEST(LabCli, DriveResizeLaysTheScreenOutForTheNewSize) {
    auto turned = run("drive --level 12 --seed 3 --width 390 --height 844", "resize 844 390\\nframes 1\\ndump\\n");
    auto fresh = run("drive --level 12 --seed 3 --width 844 --height 390", "frames 1\\ndump\\n");
    ASSERT_EQ(turned.code, 0);
    ASSERT_EQ(fresh.code, 0);
    auto rects = [](const std::string& out) {
        nlohmann::json r = nlohmann::json::object();
        // Kept in a name: a range-for over a part of a temporary reads it after it is gone.
        const nlohmann::json dump = nlohmann::json::parse(out);
        for (auto& b : dump["buttons"]) r[b["name"].get<std::string>()] = b["rect"];
        return r;
    };
    EXPECT_EQ(rects(turned.out), rects(fresh.out));
    EXPECT_TRUE(nlohmann::json::parse(turned.out)["banner"].is_null());
    EXPECT_EQ(run("drive --level 12", "resize 0 390\\n").code, 2);
    EXPECT_EQ(run("drive --level 12", "resize 844\\n").code, 2);
}
