// The lab's wait-web against real HTTP on 127.0.0.1, and what dump tells of the network and the labels.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/lab_promo.h"

namespace {
struct LabRun {
    int code;
    std::string out;
};

// stdout and stderr together, the script from a file so its text needs no quoting.
LabRun drive(const std::string& args, const std::string& script) {
    char path[] = "/tmp/snackstack-wait-web-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {-1, "no script file"};
    if (write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) return {-1, "short write"};
    close(fd);
    const std::string cmd = std::string(SNACK_LAB_PATH) + " drive " + args + " < " + path + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    const int status = pclose(p);
    unlink(path);
    return {WEXITSTATUS(status), out};
}

// The JSON object of each dump line.
std::vector<nlohmann::json> dumps(const std::string& out) {
    std::vector<nlohmann::json> v;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t nl = out.find('\n', at);
        std::string line = out.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        if (!line.empty() && line[0] == '{') v.push_back(nlohmann::json::parse(line));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return v;
}

// A port that takes connections and never answers: a request to it stays open.
struct SilentPort {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    SilentPort() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd, 8) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~SilentPort() { close(fd); }
};
} // namespace

TEST(LabWaitWeb, TheMenuHasItsFeedAndIconsInAfterTheWaitAndDumpShowsLabels) {
    lab::PromoServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    server.set_route("/feed.json", {200, "application/json", lab::demo_feed(server.url(""), "io.snackstack.game"), ""});
    LabRun r = drive("--scene 0 --set reachable=1 --set fetchURL=" + server.url("/feed.json"), "wait-web 30\ndump\n");
    ASSERT_EQ(r.code, 0) << r.out;
    auto d = dumps(r.out);
    ASSERT_EQ(d.size(), 1u) << r.out;
    EXPECT_EQ(d[0]["web_open"], 0);
    EXPECT_EQ(server.hits("/feed.json"), 1);
    // Six entries: the app's own (1) and a switched-off one (3) are dropped, the other icons fetched once.
    for (int i : {0, 1, 2, 3, 4, 5})
        EXPECT_EQ(server.hits("/icons/" + std::to_string(i) + ".png"), i == 1 || i == 3 ? 0 : 1) << "icon " << i;
    // The labels a script reads: the title, the consent question, captions keyed by their button.
    const auto& texts = d[0]["texts"];
    EXPECT_EQ(texts.value("Title", ""), "Snack Stack");
    EXPECT_EQ(texts.value("Play/Caption", ""), "Play");
    EXPECT_EQ(texts.value("NoThanks/Caption", ""), "No thanks");
    EXPECT_FALSE(texts.contains("Caption")) << "a shared name is qualified by its parent";
}

TEST(LabWaitWeb, NothingInFlightReturnsAtOnceAndARequestThatHangsIsNamedWhenTimeIsUp) {
    LabRun quiet = drive("--scene 0", "wait-web\ndump\n");
    ASSERT_EQ(quiet.code, 0) << quiet.out;
    EXPECT_EQ(dumps(quiet.out).at(0)["frame"].get<int>(), 2) << "one more frame to see nothing is in flight";

    SilentPort silent;
    ASSERT_GT(silent.port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.port) + "/feed.json";
    LabRun hang = drive("--scene 0 --set reachable=1 --set fetchURL=" + url, "dump\nwait-web 0.5\ndump\n");
    EXPECT_EQ(hang.code, 2);
    auto d = dumps(hang.out);
    ASSERT_EQ(d.size(), 1u) << "the script stops at the failed wait: " << hang.out;
    EXPECT_EQ(d[0]["web_open"], 1);
    EXPECT_NE(hang.out.find("line 2: wait-web: 1 web request still open after 0.5 s: " + url), std::string::npos)
        << hang.out;

    for (const char* bad : {"wait-web 0\n", "wait-web -1\n", "wait-web soon\n", "wait-web 1 2\n", "wait-web 601\n"}) {
        LabRun r = drive("--scene 0", bad);
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_NE(r.out.find("wait-web takes at most SECONDS"), std::string::npos) << bad << r.out;
    }
}
