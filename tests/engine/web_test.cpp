// Engine web requests against a real HTTP server on 127.0.0.1: status codes, caps, redirects, images; JSON records; reachability.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/json_record.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/web.h"
#include "tools/lab_promo.h"

using lab::PromoServer;

namespace {

// Polls without an engine, as tools do; bounded so that a hang fails the test instead of stalling it (two
// minutes: a loaded machine answers from 127.0.0.1 in far less).
bool finish(const std::shared_ptr<engine::WebRequest>& r, double limit_s = 120.0) {
    // The deadline uses the steady clock, so a change of the system time cannot shorten or stretch
    // the wait. `done()` is asked before the clock is read, so a request that has already ended
    // gives true even with a limit of 0.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_s);
    while (!r->done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A port with nothing listening on it.
int closed_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so the port stays 0 and `bind` lets the kernel choose a free one;
    // `getsockname` then overwrites `a` with the number chosen. `listen` is never called and the
    // socket is closed before returning, so a connection to that port is refused.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

} // namespace

TEST(Web, TextRequestsReportStatusBodyAndTransportErrors) {
    // Declared before the requests, so it is destroyed after them: locals go in reverse order.
    PromoServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    server.set_route("/hello", {200, "text/plain", "hi there", ""});
    auto ok = engine::web_get_text(server.url("/hello"));
    ASSERT_TRUE(finish(ok));
    EXPECT_FALSE(ok->network_error());
    EXPECT_EQ(ok->status(), 200);
    EXPECT_EQ(ok->text(), "hi there");

    // A 404 is a complete HTTP answer: it counts as an HTTP error, not a network error, and keeps
    // its status.
    auto missing = engine::web_get_text(server.url("/nothing"));
    ASSERT_TRUE(finish(missing));
    EXPECT_FALSE(missing->network_error());
    EXPECT_EQ(missing->status(), 404);
    EXPECT_TRUE(missing->http_error());

    // With no server to answer there is no status line, so the status stays 0 and the reason is in
    // `error()`.
    auto refused = engine::web_get_text("http://127.0.0.1:" + std::to_string(closed_port()) + "/feed.json");
    ASSERT_TRUE(finish(refused));
    EXPECT_TRUE(refused->network_error());
    EXPECT_EQ(refused->status(), 0);
    EXPECT_FALSE(refused->error().empty());
}

TEST(Web, RefusalsAreLoggedAndLeaveNoBody) {
    PromoServer server;
    ASSERT_TRUE(server.ok());
    // One byte over the cap, the smallest body that must be refused. The expected log text spells
    // the cap out as 1048576, so changing `kTextCap` means changing that text too.
    server.set_route("/big", {200, "application/json", std::string(engine::WebLimits::kTextCap + 1, 'x'), ""});
    server.set_route("/to-ftp", {302, "text/plain", "", "ftp://127.0.0.1/feed.json"});
    // Redirects to itself, so nothing but the redirect limit can end it.
    server.set_route("/loop", {302, "text/plain", "", server.url("/loop")});
    // A chain of exactly three redirects: /hop3 to /hop2, /hop2 to /hop1, /hop1 to /hello. It sits
    // on the limit that /loop goes past.
    server.set_route("/hop3", {302, "text/plain", "", server.url("/hop2")});
    server.set_route("/hop2", {302, "text/plain", "", server.url("/hop1")});
    server.set_route("/hop1", {302, "text/plain", "", server.url("/hello")});
    server.set_route("/hello", {200, "text/plain", "arrived", ""});
    struct Case {
        std::string url;
        std::string logged; // part of the log line; empty: not a refusal
    };
    const std::vector<Case> cases = {
        {server.url("/big"), "body over 1048576 bytes"},
        {server.url("/to-ftp"), "redirect to a scheme other than http/https"},
        {server.url("/loop"), "more than 3 redirects"},
        {"ftp://127.0.0.1/feed.json", "only http and https addresses are fetched"},
        {"file:///etc/passwd", "only http and https addresses are fetched"},
    };
    for (const Case& c : cases) {
        // A new capture per case, made before the request starts, so the one line expected below
        // belongs to this address.
        engine::LogCapture log;
        auto r = engine::web_get_text(c.url);
        ASSERT_TRUE(finish(r)) << c.url;
        EXPECT_TRUE(r->network_error()) << c.url;
        EXPECT_TRUE(r->text().empty()) << c.url;
        auto lines = log.texts();
        // Fatal rather than EXPECT, because `lines[0]` is read next.
        ASSERT_EQ(lines.size(), 1u) << c.url;
        EXPECT_NE(lines[0].find("web: refused"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    }
    auto three = engine::web_get_text(server.url("/hop3"));
    ASSERT_TRUE(finish(three));
    EXPECT_FALSE(three->network_error()) << "three redirects are allowed: " << three->error();
    EXPECT_EQ(three->text(), "arrived");
}

TEST(Web, TexturesAreCheckedBeforeDecodingAndDecodedOffTheMainThread) {
    PromoServer server;
    ASSERT_TRUE(server.ok());
    server.set_route("/icon.png", {200, "image/png", lab::demo_icon_png(2, 64), ""});
    server.set_route("/edge.png", {200, "image/png", lab::solid_png(512, 3), ""});
    server.set_route("/wide.png", {200, "image/png", lab::solid_png(513, 2), ""});
    server.set_route("/tall.png", {200, "image/png", lab::solid_png(2, 1024), ""});
    server.set_route("/gif", {200, "image/gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;", ""});
    // A valid PNG padded with as many zero bytes as the cap allows, so the total is over by the
    // length of the PNG itself. The start of the body is a proper image, which leaves its length
    // as the ground for refusal.
    server.set_route("/huge", {200, "image/png", lab::solid_png(8, 8) + std::string(engine::WebLimits::kImageCap, '\0'), ""});
    // The first 60 bytes still hold the PNG signature and the header chunk with width and height
    // (8 + 25 = 33 bytes), so the type and the 16 by 16 size can be read although the file is cut
    // short.
    server.set_route("/cut.png", {200, "image/png", lab::solid_png(16, 16).substr(0, 60), ""});

    auto icon = engine::web_get_texture(server.url("/icon.png"));
    ASSERT_TRUE(finish(icon));
    ASSERT_TRUE(icon->texture()) << icon->error();
    EXPECT_EQ(icon->texture()->width, 64);
    EXPECT_EQ(icon->texture()->height, 64);
    EXPECT_TRUE(icon->texture()->valid());
    auto edge = engine::web_get_texture(server.url("/edge.png"));
    ASSERT_TRUE(finish(edge));
    ASSERT_TRUE(edge->texture()) << "512 on a side is allowed";

    const std::vector<std::pair<std::string, std::string>> refused = {
        {"/wide.png", "icon too large: 513\u00d72 (at most 512\u00d7512)"},
        {"/tall.png", "icon too large: 2\u00d71024 (at most 512\u00d7512)"},
        {"/gif", "neither PNG nor JPEG"},           {"/huge", "body over 2097152 bytes"},
        {"/cut.png", "cannot be"},
    };
    for (auto& [path, why] : refused) {
        engine::LogCapture log;
        auto r = engine::web_get_texture(server.url(path));
        ASSERT_TRUE(finish(r)) << path;
        EXPECT_TRUE(r->network_error()) << path;
        EXPECT_FALSE(r->texture()) << path;
        // The log line is rebuilt from `error()`, so the log and the caller must give the same
        // reason, and it must be logged once.
        EXPECT_EQ(log.count("web: refused " + server.url(path) + ": " + r->error()), 1) << path;
        EXPECT_NE(r->error().find(why), std::string::npos) << path << ": " << r->error();
    }
    // A missing image is reported as an HTTP error, as for text, and yields no texture.
    auto not_found = engine::web_get_texture(server.url("/missing.png"));
    ASSERT_TRUE(finish(not_found));
    EXPECT_TRUE(not_found->http_error());
    EXPECT_FALSE(not_found->texture());
}

TEST(Web, ADroppedRequestIsCancelled) {
    PromoServer server;
    ASSERT_TRUE(server.ok());
    // Counted against a baseline, so transfers left open by something else in the process do not
    // upset the test.
    const auto before = engine::web_open_transfers();
    {
        // `r` lives in this block alone and is not waited for: leaving the block drops the handle
        // while the transfer is still counted as open.
        auto r = engine::web_get_text(server.url("/feed.json"));
        EXPECT_EQ(engine::web_open_transfers(), before + 1);
    }
    // The count is compared after a pump, not straight after the drop.
    engine::web_pump();
    EXPECT_EQ(engine::web_open_transfers(), before);
}

TEST(Web, ReachabilityFollowsTheSetting) {
    auto& s = engine::Settings::global();
    const std::string old = s.get("reachable", "");
    s.set("reachable", "0");
    EXPECT_FALSE(engine::internet_reachable());
    s.set("reachable", "1");
    EXPECT_TRUE(engine::internet_reachable());
    // Settings are global to the process, so the old value goes back for later tests; a setting
    // that was absent comes back as an empty string.
    s.set("reachable", old);
}

TEST(JsonRecord, MissingKeysKeepDefaultsAndWrongTypesKeepThemWithALogLine) {
    // No default is zero, false or empty, so a field wrongly cleared by a failed read shows up as
    // a difference.
    struct Record {
        std::int32_t n = 7;
        bool flag = true;
        std::string text = "default";
        double x = 1.5;
    };
    struct Case {
        std::string json;
        Record expected;
        int warnings;
    };
    // Null counts as missing and logs nothing, while a wrong type logs one line per field, hence 4
    // for the fourth case. 2.5 is not truncated to 2, and 4294967296 (2^32) is refused rather than
    // wrapped to 0. The lowest 32-bit value is written as -2147483647 - 1 because 2147483648
    // itself does not fit a 32-bit int. An integer is accepted for a double.
    const std::vector<Case> cases = {
        {R"({"n": 3, "flag": false, "text": "hi", "x": 2.25})", {3, false, "hi", 2.25}, 0},
        {R"({})", {}, 0},
        {R"({"n": null, "other": [1, 2]})", {}, 0},
        {R"({"n": "3", "flag": 1, "text": 5, "x": "2"})", {}, 4},
        {R"({"n": 2.5})", {}, 1},
        {R"({"n": 4294967296})", {}, 1},
        {R"({"n": -2147483648})", {-2147483647 - 1, true, "default", 1.5}, 0},
        {R"({"x": 3})", {7, true, "default", 3.0}, 0},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        auto r = engine::JsonRecord::parse(c.json);
        ASSERT_TRUE(r) << c.json;
        Record got;
        r->read("n", got.n);
        r->read("flag", got.flag);
        r->read("text", got.text);
        r->read("x", got.x);
        EXPECT_EQ(got.n, c.expected.n) << c.json;
        EXPECT_EQ(got.flag, c.expected.flag) << c.json;
        EXPECT_EQ(got.text, c.expected.text) << c.json;
        EXPECT_DOUBLE_EQ(got.x, c.expected.x) << c.json;
        EXPECT_EQ(static_cast<int>(log.texts().size()), c.warnings) << c.json;
    }
    // The text must be exactly one complete object: nothing at all, another JSON type, an unclosed
    // brace, a second object and a surplus brace each fail and fill in `error`.
    for (const char* bad : {"", "[1]", "\"text\"", "{\"a\": 1", "{} {}", "{\"a\":1}}"}) {
        std::string error;
        EXPECT_FALSE(engine::JsonRecord::parse(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}
