// What a promotion feed costs the game in memory: the lab's menu as a real process, its peak resident size
// measured by the kernel, with a hostile feed against none.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/lab_promo.h"

#if defined(__SANITIZE_ADDRESS__)
#define SNACK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SNACK_UNDER_ASAN 1
#endif
#endif

namespace {

struct Peak {
    int status = -1;
    long max_rss_kb = 0;
};

// Runs `snackstack-lab ARGS` with `script` on stdin and returns how it ended and its peak resident size.
Peak run_lab(const std::vector<std::string>& args, const std::string& script) {
    int in[2];
    if (pipe(in) != 0) return {};
    std::fflush(stdout); // or the child would print what this process has not written yet
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[0]);
        close(in[1]);
        std::freopen("/dev/null", "w", stdout);
        std::vector<char*> argv{const_cast<char*>(SNACK_LAB_PATH)};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(SNACK_LAB_PATH, argv.data());
        _exit(127);
    }
    close(in[0]);
    (void)!write(in[1], script.data(), script.size());
    close(in[1]);
    Peak p;
    rusage use{};
    if (wait4(pid, &p.status, 0, &use) == pid) p.max_rss_kb = use.ru_maxrss; // kilobytes on Linux
    return p;
}

std::string feed_of(int entries, const std::string& icon_url) {
    nlohmann::json feed = nlohmann::json::array();
    for (int i = 0; i < entries; ++i)
        feed.push_back({{"id", i}, {"bundle_id", "com.flood.app" + std::to_string(i)}, {"image_url", ""},
                        {"active", true}, {"image_link", icon_url}, {"hit_link", ""}});
    return feed.dump();
}

} // namespace

// 250 entries all pointing at one large icon once took the lab to 2 GB: every icon decoded, each held twice.
TEST(PromoMemory, AFeedOf250EntriesKeepsThePeakWithin64MBOfNoFeed) {
#ifdef SNACK_UNDER_ASAN
    GTEST_SKIP() << "under AddressSanitizer freed memory is held in quarantine: peaks say nothing here";
#endif
    lab::PromoServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    server.set_route("/icon1024.png", {200, "image/png", lab::solid_png(1024, 1024), ""});
    server.set_route("/icon512.png", {200, "image/png", lab::solid_png(512, 512), ""});
    server.set_route("/big.json", {200, "application/json", feed_of(250, server.url("/icon1024.png")), ""});
    server.set_route("/full.json", {200, "application/json", feed_of(250, server.url("/icon512.png")), ""});
    // The menu (it holds the fetcher), until no request is open, then a few frames more.
    const std::string script = "wait-web 120\nframes 30\n";
    const std::vector<std::string> base{"drive", "--scene", "0", "--set", "reachable=1"};
    const Peak none = run_lab(base, script);
    ASSERT_TRUE(WIFEXITED(none.status) && WEXITSTATUS(none.status) == 0) << none.status;
    ASSERT_GT(none.max_rss_kb, 0);
    for (const char* feed : {"/big.json", "/full.json"}) {
        SCOPED_TRACE(feed);
        auto args = base;
        args.insert(args.end(), {"--set", "fetchURL=" + server.url(feed)});
        const Peak with = run_lab(args, script);
        ASSERT_TRUE(WIFEXITED(with.status) && WEXITSTATUS(with.status) == 0) << with.status;
        EXPECT_EQ(server.hits(feed), 1);
        const long grown_kb = with.max_rss_kb - none.max_rss_kb;
        std::printf("%s: peak %ld KB against %ld KB without a feed (%+ld KB)\n", feed, with.max_rss_kb,
                    none.max_rss_kb, grown_kb);
        EXPECT_LE(grown_kb, 64 * 1024) << "peak " << with.max_rss_kb << " KB, without a feed " << none.max_rss_kb << " KB";
    }
    // Each entry read asks for its icon: the figures above are of a feed that was fetched and decoded.
    EXPECT_EQ(server.hits("/icon1024.png"), 64);
    EXPECT_EQ(server.hits("/icon512.png"), 64);
}
