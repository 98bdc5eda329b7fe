// The demo promotion server: sockets, routes, files, the generated feed and icons, and the promo-serve command.
#include "tools/lab_promo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/url.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "engine/third_party.h"
SNACK_THIRD_PARTY_BEGIN
#include <stb/stb_image_write.h>
SNACK_THIRD_PARTY_END

namespace lab {

namespace {

std::string png_from_rgba(const std::vector<unsigned char>& px, int w, int h) {
    int len = 0;
    unsigned char* mem = stbi_write_png_to_mem(px.data(), w * 4, w, h, 4, &len);
    std::string out(reinterpret_cast<char*>(mem), static_cast<std::size_t>(len));
    STBIW_FREE(mem);
    return out;
}

const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool send_all(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string content_type_of(const std::string& path) {
    auto ends = [&](const char* s) {
        std::string e = s;
        return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".json")) return "application/json";
    if (ends(".png")) return "image/png";
    if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
    return "application/octet-stream";
}

} // namespace

std::string solid_png(int width, int height) {
    std::vector<unsigned char> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 200);
    return png_from_rgba(px, width, height);
}

std::string demo_icon_png(int index, int size) {
    // A rounded tile in one of six colours with a lighter disc: different enough to tell the slots apart.
    static const unsigned char colours[6][3] = {{232, 93, 63}, {246, 178, 51}, {99, 180, 92},
                                                {64, 142, 214}, {148, 96, 206}, {222, 88, 150}};
    const auto& c = colours[((index % 6) + 6) % 6];
    std::vector<unsigned char> px(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    const float r = size * 0.5f, corner = size * 0.18f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned char* p = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
            float dx = std::max(0.0f, std::abs(x + 0.5f - r) - (r - corner));
            float dy = std::max(0.0f, std::abs(y + 0.5f - r) - (r - corner));
            bool inside = dx * dx + dy * dy <= corner * corner;
            float disc = (x + 0.5f - r) * (x + 0.5f - r) + (y + 0.5f - r * 0.9f) * (y + 0.5f - r * 0.9f);
            bool light = disc <= (r * 0.45f) * (r * 0.45f);
            for (int k = 0; k < 3; ++k) p[k] = light ? static_cast<unsigned char>(c[k] + (255 - c[k]) / 2) : c[k];
            p[3] = inside ? 255 : 0;
        }
    return png_from_rgba(px, size, size);
}

std::string demo_feed(const std::string& base, const std::string& own_bundle_id) {
    // Flat objects and no '}' inside values: the game reads the feed by cutting it at each '}'.
    nlohmann::json feed = nlohmann::json::array();
    const char* names[] = {"toast-tower", "pickle-pop", "bagel-bounce", "soup-sort", "waffle-way", "taco-tiles"};
    for (int i = 0; i < 6; ++i) {
        std::string bundle = i == 1 ? own_bundle_id : std::string("com.snackstack.demo.") + names[i];
        feed.push_back({{"id", i + 1},
                        {"bundle_id", bundle},
                        {"image_url", ""},
                        {"active", i != 3},
                        {"image_link", base + "/icons/" + std::to_string(i) + ".png"},
                        {"hit_link", ""}});
    }
    return feed.dump();
}

PromoServer::PromoServer(int port, std::string dir) : dir_(std::move(dir)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0) {
        error_ = std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
}

PromoServer::~PromoServer() { stop(); }

void PromoServer::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string PromoServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void PromoServer::set_route(const std::string& path, Response r, int times) {
    std::lock_guard lock(mutex_);
    if (times < 0) routes_[path].standing = std::move(r);
    else if (times > 0) routes_[path].counted.push_back(Counted{std::move(r), times});
}

int PromoServer::hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

PromoServer::Response PromoServer::answer(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        ++hits_[path];
        if (auto it = routes_.find(path); it != routes_.end()) {
            Route& route = it->second;
            if (!route.counted.empty()) {
                Response r = route.counted.front().response;
                if (--route.counted.front().times == 0) route.counted.pop_front();
                return r;
            }
            if (route.standing) return *route.standing;
        }
    }
    if (!dir_.empty() && path.find("..") == std::string::npos) {
        std::filesystem::path file = std::filesystem::path(dir_) / path.substr(1);
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            std::ifstream in(file, std::ios::binary);
            std::ostringstream body;
            body << in.rdbuf();
            return Response{200, content_type_of(path), body.str(), ""};
        }
    }
    if (path == "/feed.json")
        return Response{200, "application/json", demo_feed(url(""), engine::app_id()), ""};
    unsigned index = 0;
    if (std::sscanf(path.c_str(), "/icons/%u.png", &index) == 1 && index < 64)
        return Response{200, "image/png", demo_icon_png(static_cast<int>(index)), ""};
    return Response{404, "text/plain", "not found\n", ""};
}

void PromoServer::run() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        timeval tv{2, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string request;
        char buf[2048];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        std::string method, target;
        std::istringstream line(request.substr(0, request.find("\r\n")));
        line >> method >> target;
        Response r = method == "GET" && !target.empty() && target[0] == '/'
                         ? answer(target.substr(0, target.find('?')))
                         : Response{400, "text/plain", "bad request\n", ""};
        std::string head = "HTTP/1.0 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
        head += "Content-Type: " + r.content_type + "\r\n";
        head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        // The browser build fetches the feed and its icons from another origin: a demo feed is for everyone.
        head += "Access-Control-Allow-Origin: *\r\n";
        if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (send_all(c, head)) send_all(c, r.body);
        ::shutdown(c, SHUT_WR);
        ::close(c);
    }
}

namespace {
std::atomic<bool> g_stop{false};
void on_signal(int) { g_stop = true; }
} // namespace

int cmd_promo_serve(Args& args) {
    auto port = args.integer("port");
    if (!args.errors.empty()) return 2;
    const std::int64_t p = port.value_or(8765);
    if (p < 0 || p > 65535) {
        args.errors.push_back("--port must lie in 0..65535");
        return 2;
    }
    const std::string dir = args.text("dir");
    if (!dir.empty() && !std::filesystem::is_directory(dir)) {
        args.errors.push_back("--dir '" + dir + "' is not a folder");
        return 2;
    }
    PromoServer server(static_cast<int>(p), dir);
    if (!server.ok()) {
        std::fprintf(stderr, "snackstack-lab: cannot listen on 127.0.0.1:%lld: %s\n", static_cast<long long>(p),
                     server.error().c_str());
        return 1;
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::printf("serving %s (icons under /icons/N.png); stop with Ctrl-C\n", server.url("/feed.json").c_str());
    std::printf("try it: --set fetchURL=%s\n", server.url("/feed.json").c_str());
    std::fflush(stdout);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    return 0;
}

} // namespace lab
