// Desktop services that need no window: the command line, the data and cache folders, and link opening.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "app/app_args.h"
#include "platform/sdl/data_dir.h"
#include "platform/sdl/url_opener.h"

namespace {
namespace fs = std::filesystem;

// Whether the opener of that process ended well, polled until it has ended; none if it still runs after two
// minutes (a hang: a loaded machine starts a process in far less).
std::optional<bool> wait_opener(int pid) {
    // The steady clock keeps the limit right even if the wall clock is set while the test waits.
    // The first poll comes before the loop, so a process that has already ended costs no sleep.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::optional<bool> done = platform::opener_done(pid);
    // This tests whether there is an answer, not what it is: an opener that failed gives a present
    // false, which ends the wait just as true does.
    while (!done && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        done = platform::opener_done(pid);
    }
    return done;
}

TEST(AppArgs, ParsesTheOptions) {
    auto r = app::parse_app_args({"--level", "12", "--seed", "7", "--width", "600", "--height", "1000", "--data-dir", "/tmp/x",
                                  "--fullscreen", "--log", "g.log", "--set", "a=1", "--set=b=2", "--exit-after-frames", "30"});
    // The streamed text is evaluated only when the check fails, so front() is not called on the
    // empty error list of a good parse.
    ASSERT_TRUE(r.ok()) << r.errors.front();
    const app::AppOptions& o = r.options;
    EXPECT_EQ(o.level, 12);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.width, 600);
    EXPECT_EQ(o.height, 1000);
    EXPECT_EQ(o.data_dir, "/tmp/x");
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.log_file, "g.log");
    // Both spellings of --set add to one list in the order given, and each entry stays an unsplit
    // key=value string.
    EXPECT_EQ(o.settings, (std::vector<std::string>{"a=1", "b=2"}));
    EXPECT_EQ(o.exit_after_frames, 30);
    // One size alone keeps the default portrait shape.
    EXPECT_EQ(app::parse_app_args({"--width", "720"}).options.height, 1280);
    EXPECT_EQ(app::parse_app_args({"--level=3"}).options.level, 3);
    EXPECT_TRUE(app::parse_app_args({"--help"}).options.help);
    EXPECT_TRUE(app::parse_app_args({"--version"}).options.version);
}

TEST(AppArgs, ASeedOnItsOwnSeedsTheRun) {
    auto r = app::parse_app_args({"--seed", "4"});
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.options.seed, 4u);
    EXPECT_FALSE(r.options.level);
}

TEST(AppArgs, ABoardCodeOpensItsLevelAndSeed) {
    for (const char* form : {"--board=12-3", "--board"}) {
        std::vector<std::string> args{form};
        // The bare form takes the code as a separate argument. The std::string makes this a
        // comparison of text; two char pointers would compare addresses.
        if (std::string(form) == "--board") args.push_back("12-3");
        const auto r = app::parse_app_args(args);
        ASSERT_TRUE(r.ok()) << r.errors.front();
        EXPECT_EQ(r.options.level, 11) << "the code's 12 is the level screen's 12, index 11";
        EXPECT_EQ(r.options.seed, 3u);
    }
    struct Bad {
        std::vector<std::string> args;
        std::string error;
    };
    // The levels 0 and 1000002 lie just outside the accepted range 1 to 1000001. The clash with
    // --level or --seed is tried with --board first and with --board last, so the check must not
    // depend on the order of options.
    for (const Bad& bad : std::vector<Bad>{
             {{"--board", "12"}, "--board needs a board code LEVEL-SEED like 12-3: A level, one dash and a seed, like 12-3"},
             {{"--board", "1000002-1"}, "--board needs a board code LEVEL-SEED like 12-3: Levels go from 1 to 1000001"},
             {{"--board", "0-1"}, "--board needs a board code LEVEL-SEED like 12-3: Levels go from 1 to 1000001"},
             {{"--board", "12-3", "--seed", "4"}, "--board names the level and the seed: not with --level or --seed"},
             {{"--level", "2", "--board=12-3"}, "--board names the level and the seed: not with --level or --seed"},
             {{"--board"}, "--board needs a board code"}}) {
        const auto r = app::parse_app_args(bad.args);
        // Exactly one error is expected, so a bad code must not also set off a follow-up message.
        // Stopping here also keeps front() below off an empty list.
        ASSERT_EQ(r.errors.size(), 1u) << bad.args.front();
        EXPECT_EQ(r.errors.front(), bad.error);
    }
}

TEST(AppArgs, RejectsWhatItCannotUse) {
    // Covers a missing value, text or a sign where a count belongs, numbers out of range, exponent
    // notation, a setting without "=" or without a key, an empty folder, an unknown option and a
    // bare word without dashes.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--level"}, {"--level", "x"}, {"--level", "-1"}, {"--width", "10"},
             {"--width", "1e3"}, {"--set", "novalue"}, {"--set", "=v"}, {"--exit-after-frames", "0"}, {"--data-dir", ""},
             {"--frobnicate"}, {"level"}})
        EXPECT_FALSE(app::parse_app_args(bad).ok()) << bad.front() << (bad.size() > 1 ? " " + bad[1] : "");
}

TEST(AppArgs, SceneTakesOnlyABuildIndexTheGameHas) {
    // The accepted range comes from this list, which is why the error text below names 0 to 7; a
    // change here must be matched there.
    const std::vector<int> built{0, 1, 2, 3, 4, 5, 6, 7};
    for (const char* ok : {"0", "7", "3"}) {
        auto r = app::parse_app_args({"--scene", ok}, built);
        ASSERT_TRUE(r.ok()) << ok << ": " << r.errors.front();
        EXPECT_EQ(r.options.scene, std::stoi(ok));
    }
    // An explicit scene is kept even when a level is given beside it.
    EXPECT_EQ(app::parse_app_args({"--scene=6", "--level", "4"}, built).options.scene, 6);
    EXPECT_FALSE(app::parse_app_args({"--level", "4"}, built).options.scene) << "the level picks the scene itself";
    // 8 and -1 are one step past either end, and "2.5" must be refused whole, not cut down to 2.
    // The empty value shows up as '' in the message.
    for (const char* bad : {"8", "-1", "x", "2.5", ""}) {
        auto r = app::parse_app_args({"--scene", bad}, built);
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.errors.front(), std::string("--scene needs a build index from 0 to 7, not '") + bad + "'");
    }
    EXPECT_FALSE(app::parse_app_args({"--scene"}, built).ok());
}

TEST(DataDir, FollowsTheOverrideThenXdgThenHome) {
    using platform::DataDirSource;
    // The override is used exactly as given, while the folders below get "snackstack" appended.
    EXPECT_EQ(platform::resolve_data_dir({"/d", "/x", "/h", ""}), fs::path("/d"));
    EXPECT_EQ(platform::resolve_data_dir({"", "/x", "/h", ""}), fs::path("/x/snackstack"));
    EXPECT_EQ(platform::resolve_data_dir({"", "relative", "/h", ""}), fs::path("/h/.local/share/snackstack"))
        << "a relative XDG_DATA_HOME is ignored";
    EXPECT_EQ(platform::resolve_data_dir({"", "", "/h", ""}), fs::path("/h/.local/share/snackstack"));
    // With nothing to go on the result is an empty path, not one relative to the working
    // directory.
    EXPECT_TRUE(platform::resolve_data_dir({"", "", "", ""}).empty());
    EXPECT_EQ(platform::resolve_cache_dir({"", "", "/h", "/c"}), fs::path("/c/snackstack"));
    EXPECT_EQ(platform::resolve_cache_dir({"", "", "/h", ""}), fs::path("/h/.cache/snackstack"));
}

TEST(DataDir, CreatesAMissingFolderForItsOwnerOnly) {
    // The process id keeps test runs going on at the same time out of each other's folders; the
    // removal that follows clears leftovers from an earlier process with the same id.
    fs::path root = fs::temp_directory_path() / ("snackstack-dd-" + std::to_string(::getpid()));
    fs::remove_all(root);
    std::string error;
    // Neither "a" nor the folder inside it exists yet, so the missing parent has to be created
    // too.
    ASSERT_TRUE(platform::ensure_data_dir(root / "a" / "snackstack", &error)) << error;
    EXPECT_TRUE(fs::is_directory(root / "a" / "snackstack"));
    // The mask drops special bits such as set-group-ID, which a folder can inherit from its
    // parent. What is left must be exactly 0700, so 0755 would fail.
    EXPECT_EQ(fs::status(root / "a" / "snackstack").permissions() & fs::perms::all, fs::perms::owner_all);
    std::ofstream(root / "file") << "x";
    // A regular file stands where a parent folder is needed, so creation fails whatever rights the
    // user running the test has.
    EXPECT_FALSE(platform::ensure_data_dir(root / "file" / "sub", &error));
    EXPECT_FALSE(error.empty());
    fs::remove_all(root);
}

TEST(UrlOpener, OnlyWebAndStoreLinksPass) {
    struct Case {
        const char* url;
        bool ok;
    };
    // Scheme case does not matter, but the "//" is required. A line break inside the link is
    // refused, and so is a leading dash, which a command could take for an option.
    for (Case c : {Case{"https://example.org/store/apps/details?id=a.b", true}, Case{"http://example.org", true},
                   Case{"HTTPS://example.org", true}, Case{"market://details?id=a.b", true}, Case{"file:///etc/passwd", false},
                   Case{"javascript:alert(1)", false}, Case{"https:example.org", false}, Case{"ftp://example.org", false},
                   Case{"", false}, Case{"https://example.org/\nrm", false}, Case{"-https://x", false}})
        EXPECT_EQ(platform::url_scheme_allowed(c.url), c.ok) << c.url;
}

// The link reaches the opener as one argument, exactly as given: no shell ever sees it.
TEST(UrlOpener, HandsTheLinkOverAsOneArgument) {
    fs::path dir = fs::temp_directory_path() / ("snackstack-open-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path script = dir / "opener.sh", out = dir / "args";
    // The script records its argument count and first argument, then renames the finished file
    // into place, so "args" never exists half written. The temporary stream closes at the end of
    // this statement, so the script is complete before it is started.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << out.string() << ".tmp'\nmv '" << out.string()
                          << ".tmp' '" << out.string() << "'\n";
    // A newly written file has no execute permission, and the script is started directly by its
    // path.
    fs::permissions(script, fs::perms::owner_all);
    // A shell would split this link at "&" and ";" and run the touch, leaving a "pwned" file
    // behind as evidence.
    const std::string url = "https://example.org/a?b=1&c=$(touch " + (dir / "pwned").string() + ");d='x'";
    const int pid = platform::spawn_opener(script.string(), url);
    ASSERT_GT(pid, 0);
    // Waiting comes before reading, because the other process writes the output file.
    EXPECT_EQ(wait_opener(pid), std::optional<bool>(true)) << "the opener ended well";
    std::ifstream in(out);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The leading 1 is the argument count: a link split in two would give 2 here.
    EXPECT_EQ(got, "1|" + url);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    fs::remove_all(dir);
}

// An opener that is not there, or that fails, is told apart from one that opened the link.
TEST(UrlOpener, SaysWhetherTheLinkOpened) {
    for (auto [program, opened] : {std::pair{"/bin/true", true}, std::pair{"/bin/false", false},
                                   std::pair{"/nonexistent/opener", false}}) {
        const int pid = platform::spawn_opener(program, "https://example.org");
        // Even the program that does not exist yields a process id; its failure shows only in the
        // result of the wait.
        ASSERT_GT(pid, 0) << program;
        // Comparing with a filled optional keeps a failed opener (false) apart from one still
        // running at the time limit (none).
        EXPECT_EQ(wait_opener(pid), std::optional<bool>(opened)) << program;
    }
}

} // namespace
