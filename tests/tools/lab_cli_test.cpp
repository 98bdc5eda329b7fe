// The lab as a program: its exit codes, its usage text and the output of each command.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace {
struct Run {
    int code;
    std::string out;
};

Run run(const std::string& args, const std::string& input = "") {
    std::string cmd = std::string(SNACK_LAB_PATH) + " " + args + " 2>/dev/null";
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
    EXPECT_EQ(run("drive --level 0 --seed 1", "frames 2\\nswipe 0 0 sideways\\n").code, 2);
    EXPECT_EQ(run("drive --level 0 --seed 1", "# a comment\\nframes 2\\n\\ndump\\n").code, 0);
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
}
