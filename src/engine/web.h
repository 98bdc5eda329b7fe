// Web requests (GET of text and textures, polled from the frame loop) and internet reachability.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sprite.h"
#include "engine/routine.h"

namespace engine {

// A decoded image is a sprite image (RGBA, top row first): the renderer uploads both alike.
using Texture = SpriteImage;

struct WebLimits {
    static constexpr long kConnectTimeoutMs = 5000;
    static constexpr long kTotalTimeoutMs = 20000;
    static constexpr int kMaxRedirects = 3;
    static constexpr std::size_t kTextCap = 1u << 20;  // a promotion feed
    static constexpr std::size_t kImageCap = 2u << 20; // an icon
    // Icons are shown a few hundred pixels wide at most; a bigger image is refused before it is decoded
    // (a 1024 x 1024 one would take 4 MB for nothing).
    static constexpr int kMaxImageSide = 512;
};

// One GET. Shared between the caller and the transfer loop; dropping every handle cancels it.
class WebRequest {
public:
    enum class Kind { Text, Image };

    // Also drives every open transfer one step, so a routine that polls its request keeps all of them moving.
    bool done();
    // No usable response: refused connection, timeout, a body or image over its cap, a redirect to a
    // scheme other than http/https, an image of another type. `error()` says which.
    bool network_error() const { return network_error_; }
    // The HTTP status of the last response, 0 when there was none.
    int status() const { return status_; }
    bool http_error() const { return status_ >= 400; }
    const std::string& error() const { return error_; }
    const std::string& url() const { return url_; }
    Kind kind() const { return kind_; }
    // The body (text requests; texture requests keep it empty once decoded).
    const std::string& text() const { return body_; }
    // Set once a texture request finished with a decoded image.
    std::shared_ptr<const Texture> texture() const { return texture_; }

    struct State; // the transfer's own part, private to web.cpp
    WebRequest(Kind kind, std::string url, std::size_t cap);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

private:
    friend class WebClient;
    Kind kind_;
    std::string url_;
    std::size_t cap_;
    bool done_ = false;
    bool network_error_ = false;
    int status_ = 0;
    std::string error_;
    std::string body_;
    std::shared_ptr<const Texture> texture_;
    std::unique_ptr<State> state_;
};

// Starts a GET; the request runs while the frame loop polls it (see WebRequest::done).
std::shared_ptr<WebRequest> web_get_text(std::string url, std::size_t cap = WebLimits::kTextCap);
// The body must be a PNG or JPEG of at most kMaxImageSide on each side; it is decoded off the main thread.
std::shared_ptr<WebRequest> web_get_texture(std::string url);
// Advances every open transfer without blocking.
void web_pump();
// Transfers still open (tests check that a dropped request is cancelled).
std::size_t web_open_transfers();
// The addresses of the requests still in flight that someone still holds, oldest first (without
// pumping: a request that just finished is not counted). The lab's wait-web waits until there are none.
std::vector<std::string> web_open_urls();

// A routine waits for a request with `co_await request;`.
detail::WaitAwaiter operator co_await(const std::shared_ptr<WebRequest>& request);

// Whether the internet looks reachable. The setting "reachable" decides when it is "0" or "1";
// otherwise ("auto", the default) a network interface other than loopback must be up with an address.
bool internet_reachable();

} // namespace engine
