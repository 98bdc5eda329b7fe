// The lab's promo-serve command as a real process: the demo feed and icons, files from --dir, a clean stop.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/url.h"
#include "engine/web.h"
#include "game/ads/icon_ad.h"

namespace {

// Starts the lab with `args`, returns its pid and the first line it printed.
pid_t start_lab(const std::vector<std::string>& args, std::string& first_line) {
    int out[2];
    if (pipe(out) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        std::vector<char*> argv{const_cast<char*>(SNACK_LAB_PATH)};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(SNACK_LAB_PATH, argv.data());
        _exit(127);
    }
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') first_line += c;
    close(out[0]);
    return pid;
}

std::string url_in(const std::string& line) {
    auto b = line.find("http://");
    return b == std::string::npos ? "" : line.substr(b, line.find(' ', b) - b);
}

bool finish(const std::shared_ptr<engine::WebRequest>& r) {
    for (int i = 0; i < 5000 && !r->done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return r->done();
}

} // namespace

TEST(PromoServe, ServesTheDemoFeedItsIconsAndFilesFromDirThenStopsOnSigterm) {
    std::string line;
    pid_t pid = start_lab({"promo-serve", "--port", "0"}, line);
    ASSERT_GT(pid, 0);
    const std::string feed_url = url_in(line);
    ASSERT_FALSE(feed_url.empty()) << line;
    auto feed = engine::web_get_text(feed_url);
    ASSERT_TRUE(finish(feed));
    ASSERT_EQ(feed->status(), 200);
    int active_others = 0;
    std::string first_icon;
    for (auto& e : game::feed_entries(feed->text())) {
        auto ad = game::read_icon_ad(e);
        ASSERT_TRUE(ad) << e;
        if (ad->active && ad->bundle_id != engine::app_id()) {
            ++active_others;
            if (first_icon.empty()) first_icon = ad->image_link;
        }
    }
    EXPECT_EQ(active_others, 4);
    auto icon = engine::web_get_texture(first_icon);
    ASSERT_TRUE(finish(icon));
    ASSERT_TRUE(icon->texture()) << icon->error();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto dir = std::filesystem::temp_directory_path() / ("promo-serve-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "feed.json") << R"([{"id":1,"bundle_id":"from.dir","active":true,"image_link":"x"}])";
    line.clear();
    pid = start_lab({"promo-serve", "--port", "0", "--dir", dir.string()}, line);
    auto from_dir = engine::web_get_text(url_in(line));
    ASSERT_TRUE(finish(from_dir));
    EXPECT_NE(from_dir->text().find("from.dir"), std::string::npos);
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    std::filesystem::remove_all(dir);
}

TEST(PromoServe, RefusesABadPort) {
    std::string line;
    pid_t pid = start_lab({"promo-serve", "--port", "70000"}, line);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}
