// Inline workers (the browser build's) give the same ad events, log and analytics lines, in the same frames, as threads.
#include "sdk/workers.h"

#include <gtest/gtest.h>

#include "thread_count.h"

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "../game/ads/ads_fixture.h"
#include "game/scenes/build_table.h"
#include "game/state/pref_keys.h"

namespace {

using sdk_test::thread_count;

// Runs the same work once with worker threads and once inline, and requires equal results. For
// ads, a whole menu session is played under each mode and its analytics, log lines and reward are
// compared frame by frame. For analytics, the same calls go to two folders and the files are
// compared line by line. The mode is a process-wide default read when services start, so it is set
// before a run is built and put back after the run is gone.
class WorkersScope {
public:
    explicit WorkersScope(sdk::Workers w) : before_(sdk::default_workers()) { sdk::set_default_workers(w); }
    ~WorkersScope() { sdk::set_default_workers(before_); }

private:
    sdk::Workers before_;
};

// The menu with consent given: the ads start, load, show the banner; a rewarded video is watched to the end.
struct MenuRun : ads_test::AdsFixture {
    std::vector<std::string> timeline; // "frame N: what", analytics and log lines as they came
    int threads_during = 0;

    // Test fixtures have a pure virtual body; this empty one lets the struct be created as a plain
    // object, twice within one test.
    void TestBody() override {}
    void run() {
        open(game::make_build_table(), 0, [this] {
            engine().prefs().set_int(game::keys::ConsentSet, 1);
            engine().prefs().set_int(game::keys::Concent, 1);
        });
        auto& net = network();
        net.set_config(*sdk::ads::NetworkConfig::parse("latency=0.2-0.9;seed=5"));
        auto record = [this](int f) {
            for (auto& e : analytics->take_events())
                timeline.push_back("frame " + std::to_string(f) + ": ad " + sdk::analytics::to_string(e.action) + " " +
                                   sdk::analytics::to_string(e.type) + " " + e.placement + " " + e.name);
            // Taking the texts empties the capture, so a line is listed once, under the frame in
            // which it appeared.
            for (auto& t : log.take_texts()) timeline.push_back("frame " + std::to_string(f) + ": " + t);
        };
        auto rewarded = sdk::ads::RewardedAd::create(sdk::ads::kTestRewardedUnit);
        rewarded->on_earned_reward.attach([this](const sdk::ads::Reward& r) {
            // With threads the event is raised on the worker. Posting it moves the write to the
            // main thread, which alone touches the timeline, and gives it a fixed place among the
            // frames.
            engine().post([this, r] { timeline.push_back("reward " + r.type); });
        });
        for (int f = 0; f < 60 * 12; ++f) {
            if (f == 60) rewarded->load(sdk::ads::AdRequest().add_keyword("game"));
            if (f == 240) rewarded->show();
            frame();
            record(f);
        }
        // Counted while the engine is still open; after the run its workers would be gone in
        // either mode.
        threads_during = thread_count();
    }
};

TEST(SdkWorkers, InlineAdNetworkGivesTheSameTimelineAsItsWorkerThreadAndStartsNoThread) {
    std::vector<std::string> threaded, inlined;
    const int before = thread_count();
    int inline_threads = 0;
    {
        // Declared before the run, so the run is torn down first and the default is restored last.
        WorkersScope scope(sdk::Workers::Threads);
        MenuRun run;
        run.run();
        threaded = run.timeline;
    }
    {
        WorkersScope scope(sdk::Workers::Inline);
        MenuRun run;
        run.run();
        inlined = run.timeline;
        inline_threads = run.threads_during;
    }
    // Two empty timelines would be equal too, so the run must first prove that something happened.
    ASSERT_GT(threaded.size(), 5u);
    EXPECT_NE(std::find(threaded.begin(), threaded.end(), "reward coins"), threaded.end())
        << "the run reaches the rewarded video's end";
    EXPECT_EQ(inlined, threaded);
    EXPECT_EQ(inline_threads, before) << "no worker thread in the inline mode";
}

std::vector<nlohmann::json> lines_without_time(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line);
        EXPECT_TRUE(j.contains("t"));
        // Time stamps differ between runs; their presence is checked, then they are dropped so the
        // rest can be compared.
        j.erase("t");
        out.push_back(j);
    }
    return out;
}

TEST(SdkWorkers, InlineAnalyticsWritesEachLineAtOnceInCallOrderAsTheWriterThreadDoes) {
    // The process id keeps test processes running side by side out of each other's files.
    const auto base = std::filesystem::temp_directory_path() / ("snack-workers-" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    auto calls = [](sdk::analytics::FileAnalytics& a) {
        a.start();
        for (int i = 0; i < 50; ++i) {
            a.design_event("level:" + std::to_string(i), i * 0.5);
            a.ad_event(sdk::analytics::AdAction::Show, sdk::analytics::AdType::Banner, "localads", "p" + std::to_string(i));
        }
    };
    {
        // A small size limit so that both modes also rotate the file at the same line.
        sdk::analytics::FileAnalytics threaded(base / "threads", 4000, 4096, sdk::Workers::Threads);
        // One start and 50 pairs make 101 lines, far below the queue limit of 4096, so none is
        // dropped.
        calls(threaded);
        threaded.flush();
    }
    sdk::analytics::FileAnalytics inlined(base / "inline", 4000, 4096, sdk::Workers::Inline);
    inlined.start();
    EXPECT_EQ(lines_without_time(inlined.file_path()).size(), 1u) << "written before start() returned";
    // The single start line would shift every later line and the point of rotation, so the
    // comparison begins again in an empty folder.
    std::filesystem::remove_all(base / "inline");
    sdk::analytics::FileAnalytics again(base / "inline", 4000, 4096, sdk::Workers::Inline);
    calls(again);
    for (const char* name : {"analytics.jsonl", "analytics.jsonl.1"})
        EXPECT_EQ(lines_without_time(base / "inline" / name), lines_without_time(base / "threads" / name)) << name;
    // A missing file reads as no lines, so without this check two absent rotated files would pass
    // as equal.
    EXPECT_FALSE(lines_without_time(base / "inline" / "analytics.jsonl.1").empty()) << "the file rotated";
    std::filesystem::remove_all(base);
}

} // namespace
