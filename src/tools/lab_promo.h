// The lab's demo promotion server: a feed and icon images over HTTP on 127.0.0.1, for the more-games panel and tests.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <deque>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <thread>

#include "tools/lab_args.h"

namespace lab {

// HTTP/1.0 with "Connection: close": enough for a feed and a few icons. GET and HEAD are answered, OPTIONS says
// so (204 with Allow), anything else is a 400. Each client has a thread of its own (at
// most kMaxClients at once; more are turned away) and `client_time` for its whole exchange.
class PromoServer {
public:
    struct Response {
        int status = 200;
        std::string content_type = "application/octet-stream";
        std::string body;
        std::string location; // sent as Location when set (redirects)
    };

    static constexpr int kMaxClients = 32;

    // Port 0 takes any free port. With `dir`, regular files under it are served first: a path that resolves
    // (through links or "..") outside it, or to anything but a regular file, is not found.
    explicit PromoServer(int port = 0, std::string dir = "",
                         std::chrono::milliseconds client_time = std::chrono::seconds(5));
    ~PromoServer();
    PromoServer(const PromoServer&) = delete;
    PromoServer& operator=(const PromoServer&) = delete;

    bool ok() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    std::string url(const std::string& path) const; // http://127.0.0.1:PORT + path

    // Answers `path` with `r` for the next `times` requests, or from now on with -1 (replacing the earlier
    // standing answer). Counted answers go first, in the order set; then the standing one, files, the demo.
    void set_route(const std::string& path, Response r, int times = -1);
    int hits(const std::string& path) const;
    void stop();

private:
    void run();
    void serve(int client);
    Response answer(const std::string& path);

    int fd_ = -1;
    int port_ = 0;
    std::string dir_; // resolved; empty: no files
    std::chrono::milliseconds client_time_;
    std::string error_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    struct Counted {
        Response response;
        int times;
    };
    struct Route {
        std::deque<Counted> counted;
        std::optional<Response> standing;
    };
    std::map<std::string, Route> routes_;
    std::map<std::string, int> hits_;
    std::thread thread_;
    std::mutex clients_mutex_;
    std::condition_variable clients_done_;
    int clients_ = 0;
};

// The demo feed: six entries whose icons point at `base`/icons/N.png; one is switched off and one is this
// app (`own_bundle_id`), so four remain.
std::string demo_feed(const std::string& base, const std::string& own_bundle_id);
// A procedurally drawn square icon, PNG-encoded.
std::string demo_icon_png(int index, int size = 128);
// A PNG of the given size (tests of the image caps).
std::string solid_png(int width, int height);

int cmd_promo_serve(Args& args);

} // namespace lab
