// The lab's promo-serve command as a real process: the demo feed and icons, files from --dir, a clean stop.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
#include "tools/lab_promo.h"

namespace {

// Starts the lab with `args`, returns its pid and the first line it printed.
pid_t start_lab(const std::vector<std::string>& args, std::string& first_line) {
    // The child's standard output comes back through this pipe. A failed fork also ends in -1: the
    // loop below then meets end of file at once and pid is returned as it is.
    int out[2];
    if (pipe(out) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        // argv[0] is the program's own path and execv needs a closing null pointer. The other
        // pointers borrow the strings in args, so args must stay unchanged until the exec.
        std::vector<char*> argv{const_cast<char*>(SNACK_LAB_PATH)};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(SNACK_LAB_PATH, argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and the buffered output that
        // the fork copied from the test process.
        _exit(127);
    }
    // The parent has to drop its copy of the write end, or read would wait forever for a child
    // that exits without printing a newline.
    close(out[1]);
    // Reading byte by byte stops right at the newline. The text is appended to first_line, so a
    // caller that reuses the string clears it first.
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') first_line += c;
    close(out[0]);
    return pid;
}

std::string url_in(const std::string& line) {
    auto b = line.find("http://");
    return b == std::string::npos ? "" : line.substr(b, line.find(' ', b) - b);
}

// Polls until the request is done; false only after two minutes (a hang, not a slow machine).
bool finish(const std::shared_ptr<engine::WebRequest>& r) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!r->done()) {
        // Asks once more at the deadline, so a request that finished since the loop's last check
        // still counts.
        if (std::chrono::steady_clock::now() >= give_up) return r->done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int connect_to(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends until it closes (at most 10 s of silence).
std::string read_all(int fd) {
    std::string got;
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The ten seconds apply to each wait, not to the whole answer, because every received
        // block starts a new wait. A timeout and a poll error both end the loop with what has
        // arrived so far.
        if (poll(&p, 1, 10000) <= 0) break;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// One raw request, the path sent as it stands (no client tidies "//" or ".." away).
std::string raw_request(int port, const std::string& method, const std::string& path, const std::string& headers = "") {
    int fd = connect_to(port);
    // The caller ends each extra header with its own CRLF. The last CRLF here is the empty line
    // that closes the request head.
    const std::string req = method + " " + path + " HTTP/1.0\r\n" + headers + "\r\n";
    // MSG_NOSIGNAL turns a connection closed by the server into an error result instead of a
    // SIGPIPE that would end the test process.
    send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    std::string got = read_all(fd);
    close(fd);
    return got;
}

std::string raw_get(int port, const std::string& path, const std::string& headers = "") {
    return raw_request(port, "GET", path, headers);
}

// Skips the four bytes of the blank line after the headers. An answer without that line and one
// with an empty body both give "".
std::string body_of(const std::string& response) {
    auto b = response.find("\r\n\r\n");
    return b == std::string::npos ? "" : response.substr(b + 4);
}

} // namespace

TEST(PromoServe, ServesTheDemoFeedItsIconsAndFilesFromDirThenStopsOnSigterm) {
    std::string line;
    // Port 0 lets the system pick a free port, so the address is known only from the line the lab
    // prints.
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
        // An ad for the running app itself is left out of the count, as is an inactive one. The
        // first that remains supplies the icon fetched below.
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
    // A process killed by the signal has WIFEXITED false, so this passes only if the lab ended by
    // itself with code 0.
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
    // The lab is reaped before its folder is removed, so it is never serving from a folder that is
    // being deleted.
    waitpid(pid, &status, 0);
    std::filesystem::remove_all(dir);
}

TEST(PromoServe, RefusesABadPort) {
    std::string line;
    // 70000 is above 65535, the highest TCP port. start_lab returns even if nothing is printed,
    // because the exit closes the pipe.
    pid_t pid = start_lab({"promo-serve", "--port", "70000"}, line);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

// Only regular files whose resolved path lies inside --dir: absolute paths, "..", links out, FIFOs and folders
// are not found (a FIFO would otherwise hold the client's thread in open()).
TEST(PromoServe, ServesOnlyRegularFilesInsideItsFolder) {
    namespace fs = std::filesystem;
    // The served folder is base/site, so secret.json lies one level above it, within reach of ".."
    // and of links.
    const fs::path base = fs::temp_directory_path() / ("promo-files-" + std::to_string(getpid()));
    fs::remove_all(base);
    const fs::path dir = base / "site";
    fs::create_directories(dir / "icons");
    std::ofstream(base / "secret.json") << "secret";
    std::ofstream(dir / "feed.json") << "[feed]";
    std::ofstream(dir / "icons" / "a.png") << "png";
    fs::create_symlink(base / "secret.json", dir / "out.json");
    fs::create_symlink(base, dir / "up");
    // This link stays inside the folder and must be served, which shows that the place a link
    // leads to decides, not its being a link.
    fs::create_symlink(dir / "feed.json", dir / "same.json");
    ASSERT_EQ(mkfifo((dir / "pipe.json").c_str(), 0600), 0);

    lab::PromoServer server(0, dir.string());
    ASSERT_TRUE(server.ok());
    for (const char* path : {"/feed.json", "/same.json"}) {
        const std::string r = raw_get(server.port(), path);
        // rfind with position 0 can match only at the start, so a result of 0 means the answer
        // begins with this status.
        EXPECT_EQ(r.rfind("HTTP/1.0 200", 0), 0u) << path << "\n" << r;
        EXPECT_EQ(body_of(r), "[feed]") << path;
    }
    EXPECT_EQ(body_of(raw_get(server.port(), "/icons/a.png")), "png");
    const std::string secret = (base / "secret.json").string();
    // secret is already absolute, so the first target starts with two slashes, like the one after
    // it.
    for (const std::string& path : std::vector<std::string>{"/" + secret, "//etc/passwd", "/../secret.json",
                                    "/icons/../../secret.json", "/out.json", "/up/secret.json", "/pipe.json", "/icons",
                                    "/icons/", "/"}) {
        const std::string r = raw_get(server.port(), path);
        EXPECT_EQ(r.rfind("HTTP/1.0 404", 0), 0u) << path << "\n" << r;
        EXPECT_EQ(r.find("secret\n"), std::string::npos) << path;
        EXPECT_EQ(r.find("root:"), std::string::npos) << path;
    }
    server.stop();
    fs::remove_all(base);
}

// No wildcard: a page of another origin cannot read what the server sends; one served from this machine can.
TEST(PromoServe, NamesOnlyALoopbackOriginBack) {
    lab::PromoServer server;
    ASSERT_TRUE(server.ok());
    struct Case {
        std::string origin;
        bool allowed;
    };
    // The refused origins include two that begin like a loopback address: one merely continues
    // into a longer host name, and in the other "localhost:80" is user information before the "@".
    // Comparing prefixes would let both through.
    for (const Case& c : std::vector<Case>{{"", false},
                                           {"http://127.0.0.1:8080", true},
                                           {"http://localhost:5173", true},
                                           {"http://127.0.0.1", true},
                                           {"https://attacker.example", false},
                                           {"http://127.0.0.1.attacker.example", false},
                                           {"http://localhost:80@attacker.example", false},
                                           {"null", false}}) {
        const std::string r = raw_get(server.port(), "/feed.json", c.origin.empty() ? "" : "Origin: " + c.origin + "\r\n");
        ASSERT_EQ(r.rfind("HTTP/1.0 200", 0), 0u) << r;
        EXPECT_EQ(r.find("Access-Control-Allow-Origin: *"), std::string::npos) << r;
        // The closing CRLF demands the whole value. For the case without an Origin header, the
        // search would find an empty allow header, which must not be sent either.
        EXPECT_EQ(r.find("Access-Control-Allow-Origin: " + c.origin + "\r\n") != std::string::npos, c.allowed)
            << c.origin << "\n" << r;
    }
}

// HEAD is GET without the body, OPTIONS says what is served (and lets a loopback page's preflight through);
// other methods and targets stay refused.
TEST(PromoServe, AnswersEachMethodWithItsOwnStatus) {
    lab::PromoServer server;
    ASSERT_TRUE(server.ok());
    const std::string get = raw_get(server.port(), "/feed.json");
    ASSERT_EQ(get.rfind("HTTP/1.0 200", 0), 0u) << get;
    // Cuts out the GET's whole "Content-Length: N" line without its CRLF, so the HEAD case below
    // must state the same number.
    const std::string length = get.substr(get.find("Content-Length:"), get.find("\r\n", get.find("Content-Length:")) - get.find("Content-Length:"));
    struct Case {
        std::string method, target, status;
        std::vector<std::string> has; // header lines the answer carries
        bool body;
    };
    const std::string origin = "Origin: http://127.0.0.1:8080\r\n";
    for (const Case& c : std::vector<Case>{
             {"HEAD", "/feed.json", "200 OK", {length, "Content-Type: application/json"}, false},
             {"HEAD", "/icons/1.png", "200 OK", {"Content-Type: image/png"}, false},
             {"HEAD", "/nothing.json", "404 Not Found", {}, false},
             {"OPTIONS", "/feed.json", "204 No Content", {"Allow: GET, HEAD, OPTIONS", "Access-Control-Allow-Methods: GET, HEAD"}, false},
             {"OPTIONS", "*", "204 No Content", {"Allow: GET, HEAD, OPTIONS"}, false},
             {"POST", "/feed.json", "400 Bad Request", {}, true},
             {"GET", "feed.json", "400 Bad Request", {}, true},
             {"OPTIONS", "feed.json", "400 Bad Request", {}, true}}) {
        const std::string r = raw_request(server.port(), c.method, c.target, origin);
        const std::string what = c.method + " " + c.target + "\n" + r;
        EXPECT_EQ(r.rfind("HTTP/1.0 " + c.status + "\r\n", 0), 0u) << what;
        // A CRLF on both sides makes this match a complete header line, not part of a longer one.
        for (const std::string& h : c.has) EXPECT_NE(r.find("\r\n" + h + "\r\n"), std::string::npos) << h << "\n" << what;
        EXPECT_EQ(!body_of(r).empty(), c.body) << what;
        if (c.status.rfind("204", 0) == 0) {
            EXPECT_EQ(r.find("Content-Length"), std::string::npos) << what;
        }
    }
}

// A client that sends a byte now and then neither holds the others back nor keeps its own thread past its time.
TEST(PromoServe, ASlowClientHoldsNoOneBackAndIsCutAtItsTimeLimit) {
    lab::PromoServer server(0, "", std::chrono::milliseconds(1500));
    ASSERT_TRUE(server.ok());
    const int slow = connect_to(server.port());
    ASSERT_GE(slow, 0);
    ASSERT_EQ(send(slow, "G", 1, MSG_NOSIGNAL), 1);
    const std::string other = raw_get(server.port(), "/feed.json");
    EXPECT_EQ(other.rfind("HTTP/1.0 200", 0), 0u) << other;
    pollfd p{slow, POLLIN, 0};
    // A zero timeout only looks. A closed connection would also count as readable, so 0 means
    // neither data nor a close has come.
    EXPECT_EQ(poll(&p, 1, 0), 0) << "the slow client is still being read, not answered or dropped";

    // Then a byte every 300 ms: the whole request would take 8 s; the server closes before it is sent.
    const std::string rest = "ET /feed.json HTTP/1.0\r\n\r\n";
    // The 26 remaining bytes at 300 ms each need 7.8 s, while the limit is 1.5 s, so only about
    // five of them should get through.
    std::size_t sent = 0;
    bool closed = false;
    while (sent < rest.size() && !closed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pollfd q{slow, POLLIN, 0};
        char c;
        // recv gives 0 for an orderly close and a negative value for a reset. An answer byte would
        // give 1 and leave the connection counted as open.
        closed = poll(&q, 1, 0) == 1 && recv(slow, &c, 1, MSG_DONTWAIT) <= 0;
        if (!closed && send(slow, &rest[sent], 1, MSG_NOSIGNAL) == 1) ++sent;
    }
    EXPECT_TRUE(closed);
    // Bytes must be left over; otherwise the close could simply be the normal end of an answered
    // request.
    EXPECT_LT(sent, rest.size());
    close(slow);
}
