// The demo promotion server: sockets, routes, files, the generated feed and icons, and the promo-serve command.
#include "tools/lab_promo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/url.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "engine/third_party.h"
// Runs a small HTTP server on the loopback address that hands out a promotion feed and icons. One
// thread accepts connections and gives each client a detached thread, which reads one request,
// looks up the answer, sends it and closes. Answers come from routes set by the caller first, then
// from files in the chosen folder, then from the generated feed and icons. One mutex guards routes
// and hit counts, another the number of running clients. Waits are cut into short slices so that
// stop() can join the accepting thread and wait for the clients before it closes the listening
// socket.
SNACK_THIRD_PARTY_BEGIN
#include <stb/stb_image_write.h>
SNACK_THIRD_PARTY_END

namespace lab {

namespace {

// Expects w * h * 4 bytes, rows packed without padding. The encoder allocates its own buffer, so
// the bytes are copied into the string and the buffer is released with the library's own macro.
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
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

using Clock = std::chrono::steady_clock;

// Milliseconds to wait in one poll: short slices, so a stop is seen soon; none once the deadline has passed.
int slice_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // With 120 ms left this gives 50, with 30 left 30, and past the deadline 0 rather than a
    // negative value, which poll would take as wait for ever.
    return static_cast<int>(std::clamp<long long>(left, 0, 50));
}

// On a non-blocking socket: a client that stops reading cannot hold its thread past the deadline.
bool send_all(int fd, const std::string& data, Clock::time_point deadline, const std::atomic<bool>& stop) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the whole process by default.
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        // Reached only when the socket took nothing, so data that flows freely is not cut off by
        // the deadline.
        if (stop || Clock::now() >= deadline) return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, slice_ms(deadline));
    }
    return true;
}

// The value of header `name` (lower case) in a request head, or empty.
std::string header_value(const std::string& request, const std::string& name) {
    // Starts at the end of the request line, which is no header. From here `at` stands on the line
    // break before the next header, and an empty line ends the search.
    std::size_t at = request.find("\r\n");
    while (at != std::string::npos && at + 2 < request.size()) {
        const std::size_t begin = at + 2, end = request.find("\r\n", begin);
        if (end == std::string::npos || end == begin) break;
        const std::string line = request.substr(begin, end - begin);
        const std::size_t colon = line.find(':');
        // The lengths are compared first, so the loop below cannot run past `name`. For "Origin:
        // x" the colon is at 6, the length of "origin", and the letters are then compared in lower
        // case.
        if (colon == name.size()) {
            bool same = true;
            for (std::size_t i = 0; i < colon && same; ++i)
                same = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i]))) == name[i];
            if (same) {
                // Blanks around the value are trimmed, and a header with nothing but blanks gives
                // an empty string. The first header of that name wins.
                const std::size_t v = line.find_first_not_of(" \t", colon + 1);
                return v == std::string::npos ? "" : line.substr(v, line.find_last_not_of(" \t") + 1 - v);
            }
        }
        at = end;
    }
    return "";
}

// A page served from this machine (the browser build under scripts/web) may read the demo feed; a page from
// anywhere else may not, so no wildcard: the origin is named back only when it is a loopback one.
bool loopback_origin(const std::string& origin) {
    for (const char* base : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
        const std::size_t n = std::strlen(base);
        if (origin.compare(0, n, base) != 0) continue;
        if (origin.size() == n) return true;
        // After the host there must be a colon and one to five more characters, which must be
        // digits. So :8000 passes, a lone colon or :123456 is refused, and so is a longer host
        // name that merely begins with localhost.
        if (origin[n] != ':' || origin.size() == n + 1 || origin.size() > n + 6) return false;
        return std::all_of(origin.begin() + static_cast<std::ptrdiff_t>(n) + 1, origin.end(),
                           [](char c) { return c >= '0' && c <= '9'; });
    }
    return false;
}

// The file under `root` (a resolved folder) that `path` names, read whole: only a regular file whose resolved
// path lies inside the root, opened without following a link and without blocking (a FIFO there is skipped).
std::optional<std::string> file_under(const std::string& root, const std::string& path) {
    constexpr std::size_t kMaxFile = 16u << 20;
    // An empty root means no folder is served. A zero byte is refused because it would end the C
    // string early and name a different file.
    if (root.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    // Leading slashes are dropped, so the path is taken relative to the root. A path of slashes
    // alone names the root itself, which the length test below refuses.
    const std::string joined = root + "/" + path.substr(path.find_first_not_of('/') == std::string::npos
                                                             ? path.size()
                                                             : path.find_first_not_of('/'));
    char resolved[PATH_MAX];
    if (!::realpath(joined.c_str(), resolved)) return std::nullopt;
    const std::string full = resolved;
    // Tested on the resolved path, after links and ".." are gone. The slash check matters for
    // neighbours: with root /srv/demo, the file /srv/demo2/a shares the prefix but has "2" where
    // the slash must be.
    if (full.size() <= root.size() + 1 || full.compare(0, root.size(), root) != 0 || full[root.size()] != '/')
        return std::nullopt;
    const int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    std::optional<std::string> body;
    // The open descriptor is examined, not the path again, so the type and size belong to the file
    // that is then read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= kMaxFile) {
        body.emplace();
        char buf[65536];
        ssize_t n = 0;
        // The size is checked again while reading because the file may grow after fstat. The body
        // can pass the limit by at most one buffer before the loop ends, and is then dropped.
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && body->size() <= kMaxFile)
            body->append(buf, static_cast<std::size_t>(n));
        if (n < 0 || body->size() > kMaxFile) body.reset();
    }
    ::close(fd);
    return body;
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
    // The fill value goes into all four channels, so the picture is light grey and slightly
    // transparent.
    std::vector<unsigned char> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 200);
    return png_from_rgba(px, width, height);
}

std::string demo_icon_png(int index, int size) {
    // A rounded tile in one of six colours with a lighter disc: different enough to tell the slots apart.
    static const unsigned char colours[6][3] = {{232, 93, 63}, {246, 178, 51}, {99, 180, 92},
                                                {64, 142, 214}, {148, 96, 206}, {222, 88, 150}};
    // The double remainder keeps negative indexes in range: 7 gives 1, and -1 gives 5.
    const auto& c = colours[((index % 6) + 6) % 6];
    std::vector<unsigned char> px(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    const float r = size * 0.5f, corner = size * 0.18f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned char* p = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
            // Distance past the straight part of the edge, zero inside it. With size 100, r is 50
            // and corner 18, so pixel 0 gives 49.5 - 32 = 17.5. At the middle of a side that is
            // within 18 and visible; at the corner both distances are 17.5, their squares add up
            // to 612.5 against 324, and the pixel is transparent.
            float dx = std::max(0.0f, std::abs(x + 0.5f - r) - (r - corner));
            float dy = std::max(0.0f, std::abs(y + 0.5f - r) - (r - corner));
            bool inside = dx * dx + dy * dy <= corner * corner;
            float disc = (x + 0.5f - r) * (x + 0.5f - r) + (y + 0.5f - r * 0.9f) * (y + 0.5f - r * 0.9f);
            bool light = disc <= (r * 0.45f) * (r * 0.45f);
            // The disc's colour lies halfway to white: a channel of 232 becomes 232 + 23 / 2 = 243
            // in whole numbers.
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
        // The second entry carries the caller's own bundle id and the fourth is marked inactive,
        // so the feed holds both cases beside four plain ones. Ids count from 1 but icon numbers
        // from 0.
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

// Does not throw when the socket cannot be set up: it stores the error text, leaves fd_ at -1 and
// starts no thread.
PromoServer::PromoServer(int port, std::string dir, std::chrono::milliseconds client_time)
    : client_time_(client_time) {
    if (!dir.empty()) {
        char resolved[PATH_MAX];
        // A folder that cannot be resolved serves no files (the command has checked it is a folder).
        if (::realpath(dir.c_str(), resolved)) dir_ = resolved;
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    // Lets the port be bound again soon after an earlier server closed, while its old connections
    // are still timing out.
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0) {
        // Saved before the close, which may overwrite errno.
        error_ = std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    // Asked back from the socket because port 0 lets the system choose one; url() needs the real
    // number.
    port_ = ntohs(addr.sin_port);
    // Started last, since run() uses the socket as soon as it begins.
    thread_ = std::thread([this] { run(); });
}

PromoServer::~PromoServer() { stop(); }

// The order matters: once the accepting thread is joined no new client can be counted, so the wait
// for zero is final, and only then is the socket closed. A second call, as from the destructor
// after an explicit stop, finds nothing left to do.
void PromoServer::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    // Each client's thread sees the stop within a poll slice.
    std::unique_lock lock(clients_mutex_);
    clients_done_.wait(lock, [this] { return clients_ == 0; });
    lock.unlock();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string PromoServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void PromoServer::set_route(const std::string& path, Response r, int times) {
    std::lock_guard lock(mutex_);
    // A negative count sets the standing answer, a positive one queues an answer for that many
    // requests, and zero changes nothing. With a 503 queued for 2 and a standing 200, the path
    // gives 503, 503, then 200 from there on.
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
        // Counted before the lookup, so requests that end in a 404 are included.
        ++hits_[path];
        if (auto it = routes_.find(path); it != routes_.end()) {
            Route& route = it->second;
            if (!route.counted.empty()) {
                // Copied before the count goes down, because the last use removes the queue entry.
                Response r = route.counted.front().response;
                if (--route.counted.front().times == 0) route.counted.pop_front();
                return r;
            }
            if (route.standing) return *route.standing;
        }
    }
    // Done after the lock is released, so reading a file or drawing an icon does not hold up other
    // clients.
    if (auto body = file_under(dir_, path)) return Response{200, content_type_of(path), std::move(*body), ""};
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
        // The client socket is made non-blocking here; send_all() relies on that to keep to its
        // deadline.
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) continue;
        std::lock_guard lock(clients_mutex_);
        if (clients_ >= kMaxClients) {
            // Busy: closed at once rather than queued behind clients that may each take the whole time limit.
            ::close(c);
            continue;
        }
        // Raised before the thread exists, so the count covers a client whose thread has not yet
        // begun to run.
        ++clients_;
        try {
            std::thread([this, c] {
                serve(c);
                ::close(c);
                // Under the lock: stop() cannot return (and the server go away) before this thread is done
                // with it.
                std::lock_guard done(clients_mutex_);
                --clients_;
                clients_done_.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            --clients_; // no thread to be had: this client goes unanswered, the server goes on
            ::close(c);
        }
    }
}

void PromoServer::serve(int c) {
    // One time limit for the whole exchange, so a client that sends a byte now and then cannot keep its
    // thread for ever.
    const auto deadline = Clock::now() + client_time_;
    std::string request;
    char buf[2048];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        if (stop_ || Clock::now() >= deadline) return;
        pollfd p{c, POLLIN, 0};
        if (::poll(&p, 1, slice_ms(deadline)) <= 0) continue;
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
    }
    std::string method, target;
    std::istringstream line(request.substr(0, request.find("\r\n")));
    line >> method >> target;
    const bool path_target = !target.empty() && target[0] == '/';
    // HEAD answers as GET would, without the body; OPTIONS (a browser's preflight among them) says what is served.
    const bool head_only = method == "HEAD", options = method == "OPTIONS" && (path_target || target == "*");
    Response r = (method == "GET" || head_only) && path_target ? answer(target.substr(0, target.find('?')))
                 : options                                      ? Response{204, "", "", ""}
                                                                : Response{400, "text/plain", "bad request\n", ""};
    std::string head = "HTTP/1.0 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
    if (r.status == 204) {
        head += "Allow: GET, HEAD, OPTIONS\r\n";
    } else {
        head += "Content-Type: " + r.content_type + "\r\n";
        head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    }
    if (const std::string origin = header_value(request, "origin"); loopback_origin(origin)) {
        head += "Access-Control-Allow-Origin: " + origin + "\r\n";
        if (options) head += "Access-Control-Allow-Methods: GET, HEAD\r\n";
    }
    head += "Vary: Origin\r\n";
    if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (send_all(c, head, deadline, stop_) && !head_only) send_all(c, r.body, deadline, stop_);
    ::shutdown(c, SHUT_WR);
}

namespace {
// The handler does nothing but set this flag, because little else is allowed inside a signal
// handler; the command's loop looks at it every 100 ms.
std::atomic<bool> g_stop{false};
void on_signal(int) { g_stop = true; }
} // namespace

// Bad options are added to args.errors with a return of 2, and the caller prints them. A port that
// cannot be used is reported here with 1, and a stop by signal gives 0.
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
    // Flushed because stdout is buffered in full when it goes to a pipe, and a program waiting
    // there for the chosen port would otherwise see nothing while the server runs.
    std::fflush(stdout);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    return 0;
}

} // namespace lab
