// Web requests on libcurl's multi interface, image checks and decoding off the main thread, reachability.
#include "engine/web.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <thread>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/web_image.h"

namespace engine {

// ---- transfers ----

struct WebRequest::State {
    CURL* easy = nullptr;
    // Tells ~State whether the handle must leave the multi before it is freed.
    CURLM* multi = nullptr; // set while the handle is in the multi
    // libcurl writes here during the transfer, so the buffer has to live as long as the easy
    // handle.
    char error_buffer[CURL_ERROR_SIZE] = {};
    // Set by on_body when it stops the transfer itself, since libcurl then reports a mere write
    // error.
    bool over_cap = false;
    // Decoding runs on its own short-lived thread; the main thread only looks at `decoded`.
    std::thread decoder;
    // Stored with release after image and decode_error are written, and loaded with acquire, so
    // the main thread sees both complete.
    std::atomic<bool> decoded{false};
    std::shared_ptr<Texture> image;
    std::string decode_error;

    // The join comes first because the decoder writes into this object; dropping a request in
    // mid-decode therefore waits for the decode to end. The easy handle must leave the multi
    // before its cleanup.
    ~State() {
        if (decoder.joinable()) decoder.join();
        if (easy) {
            if (multi) curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
        }
    }
};

WebRequest::WebRequest(Kind kind, std::string url, std::size_t cap)
    : kind_(kind), url_(std::move(url)), cap_(cap), state_(std::make_unique<State>()) {}

WebRequest::~WebRequest() = default;

namespace {

using detail::url_scheme;

// The transfer's own error text less the times it reports ("after 297 ms"): the same failure reads the
// same on every attempt, so a retry loop's lines are told apart by what failed, not by when.
std::string without_timings(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = text.find(" after ", i);
        if (at == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        // " after " is 7 characters long, so j starts at the first possible digit.
        std::size_t j = at + 7;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        const std::string_view unit = text.substr(j);
        std::size_t unit_len = unit.starts_with(" milliseconds") ? 13 : unit.starts_with(" ms") ? 3 : 0;
        // Without digits or a known unit this is ordinary text: it is copied up to and including "
        // after ", and the search goes on behind it.
        if (j == at + 7 || unit_len == 0) {
            out.append(text.substr(i, at + 7 - i));
            i = at + 7;
            continue;
        }
        // Drops the phrase from its leading space to the unit: "port 80 after 297 ms: refused"
        // becomes "port 80: refused".
        out.append(text.substr(i, at - i));
        i = j + unit_len;
    }
    return out;
}

} // namespace

// The one multi handle of the process, and the requests that are still open in it. Main thread only.
class WebClient {
public:
    static WebClient& get() {
        static WebClient client;
        return client;
    }

    // Either ends the request at once with an error, or adds it to the multi and pumps once, so
    // the transfer begins without waiting for the next poll.
    void start(const std::shared_ptr<WebRequest>& r) {
        const std::string scheme = url_scheme(r->url_);
        if (scheme != "http" && scheme != "https") {
            refuse(*r, "only http and https addresses are fetched");
            return;
        }
        WebRequest::State& st = *r->state_;
        st.easy = curl_easy_init();
        if (!st.easy || !multi_) {
            fail(*r, "the HTTP client could not be set up");
            return;
        }
        CURL* e = st.easy;
        curl_easy_setopt(e, CURLOPT_URL, r->url_.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirect targets are limited separately from the first address; otherwise a server could
        // lead the transfer to another scheme.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(WebLimits::kMaxRedirects));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, WebLimits::kConnectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, WebLimits::kTotalTimeoutMs);
        // Stops a body whose declared length is over the cap; on_body counts the bytes that really
        // arrive, for when no length is declared.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r->cap_));
        // Keeps libcurl from using signals for timeouts, which do not mix with a process that runs
        // other threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_USERAGENT, "snackstack/0.1");
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, st.error_buffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WebClient::on_body);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
        // The raw pointer leads pump() from a finished handle back to its request. It stays valid
        // because open_ holds a share while the transfer runs.
        curl_easy_setopt(e, CURLOPT_PRIVATE, r.get());
        if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
            fail(*r, "the request could not be started");
            return;
        }
        // Set after the add has succeeded, so a handle that never joined the multi is not removed
        // from it.
        st.multi = multi_;
        open_.push_back(r);
        pump();
    }

    // One step of all open work, without blocking: drop abandoned requests, move the transfers on,
    // take up finished ones, collect finished decodes, then let go of what is done. An image
    // request stays in open_ between its transfer and its decode.
    void pump() {
        // A call from inside a running pump returns at once, so open_ is not erased from while an
        // outer pump walks it.
        if (pumping_) return;
        pumping_ = true;
        // A request nobody holds any more is cancelled.
        open_.erase(std::remove_if(open_.begin(), open_.end(), [](auto& r) { return r.use_count() == 1; }),
                    open_.end());
        int running = 0;
        if (multi_) curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* m = multi_ ? curl_multi_info_read(multi_, &left) : nullptr) {
            if (m->msg != CURLMSG_DONE) continue;
            WebRequest* r = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&r));
            // The result is passed by value because finish_transfer removes the handle from the
            // multi, after which the message may no longer be read.
            if (r) finish_transfer(*r, m->data.result);
        }
        for (auto& r : open_)
            if (!r->done_ && r->state_->decoder.joinable() && r->state_->decoded.load(std::memory_order_acquire))
                finish_decode(*r);
        open_.erase(std::remove_if(open_.begin(), open_.end(), [](auto& r) { return r->done_; }), open_.end());
        pumping_ = false;
    }

    std::size_t open_count() const { return open_.size(); }
    // Leaves out requests that open_ alone still holds, since the next pump cancels them.
    std::vector<std::string> open_urls() const {
        std::vector<std::string> out;
        for (auto& r : open_)
            if (!r->done_ && r.use_count() > 1) out.push_back(r->url_);
        return out;
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
        auto& r = *static_cast<WebRequest*>(user);
        const std::size_t n = size * count;
        // A body of exactly the cap passes. With a cap of 1000 and 900 bytes held, a chunk of 200
        // is dropped whole and ends the transfer.
        if (r.body_.size() + n > r.cap_) {
            r.state_->over_cap = true;
            return 0; // makes libcurl stop with a write error
        }
        r.body_.append(data, n);
        return n;
    }

private:
    WebClient() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
    }
    ~WebClient() {
        open_.clear();
        if (multi_) curl_multi_cleanup(multi_);
    }

    // Clearing multi keeps ~State from removing the handle a second time; the easy handle itself
    // stays for ~State to free.
    static void detach(WebRequest& r) {
        auto& st = *r.state_;
        if (st.easy && st.multi) {
            curl_multi_remove_handle(st.multi, st.easy);
            st.multi = nullptr;
        }
    }

    static void fail(WebRequest& r, std::string why) {
        r.network_error_ = true;
        r.error_ = std::move(why);
        r.done_ = true;
    }

    // The refusals that protect the game are logged here, once, whoever asked.
    static void refuse(WebRequest& r, const std::string& why) {
        Log::warning("web: refused " + r.url_ + ": " + why);
        r.body_.clear();
        fail(r, why);
    }

    // Ends a failed transfer, a text or a non-200 answer here; an image with status 200 goes on to
    // the decoder and is not done until finish_decode.
    void finish_transfer(WebRequest& r, CURLcode result) {
        auto& st = *r.state_;
        long code = 0;
        curl_easy_getinfo(st.easy, CURLINFO_RESPONSE_CODE, &code);
        long redirects = 0;
        curl_easy_getinfo(st.easy, CURLINFO_REDIRECT_COUNT, &redirects);
        detach(r);
        r.status_ = static_cast<int>(code);
        if (result != CURLE_OK) {
            // Tested before the general error text, so a body cut off by on_body is reported as
            // over the cap and not as a write error.
            if (st.over_cap || result == CURLE_FILESIZE_EXCEEDED)
                return refuse(r, "body over " + std::to_string(r.cap_) + " bytes");
            // The redirect count tells a forbidden redirect target from a first address that
            // libcurl does not support.
            if (result == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0)
                return refuse(r, "redirect to a scheme other than http/https");
            if (result == CURLE_TOO_MANY_REDIRECTS)
                return refuse(r, "more than " + std::to_string(WebLimits::kMaxRedirects) + " redirects");
            std::string why = curl_easy_strerror(result);
            if (st.error_buffer[0]) why += ": " + without_timings(st.error_buffer);
            r.body_.clear();
            return fail(r, why);
        }
        // An HTTP error such as 404 is not a network error: the request ends with its status and
        // body, and an image request then has no texture.
        if (r.kind_ == WebRequest::Kind::Text || code != 200) {
            r.done_ = true;
            return;
        }
        // The bytes are checked before a thread is spent on decoding them.
        if (std::string why = detail::check_image(r.body_); !why.empty()) return refuse(r, why);
        // The body moves to the decoder, which owns it until it signals.
        st.decoder = std::thread([body = std::move(r.body_), &st] {
            // st is captured by reference, which holds because ~State joins this thread before its
            // members go.
            st.image = detail::decode_image(body, st.decode_error);
            st.decoded.store(true, std::memory_order_release);
        });
        // A moved-from string has unspecified contents, so it is emptied explicitly.
        r.body_.clear();
    }

    static void finish_decode(WebRequest& r) {
        auto& st = *r.state_;
        // The flag is the thread's last step, so this join hardly waits.
        st.decoder.join();
        if (!st.image) return refuse(r, "the image cannot be decoded (" + st.decode_error + ")");
        r.texture_ = std::move(st.image);
        r.done_ = true;
    }

    CURLM* multi_ = nullptr;
    std::vector<std::shared_ptr<WebRequest>> open_;
    bool pumping_ = false;
};

// Polling is what drives the transfers. The frame stamp is shared by all requests, so the first
// unfinished one asked in a frame pumps for the rest.
bool WebRequest::done() {
    if (!done_) {
        // Once per frame is enough; without an engine (tools) every poll pumps.
        static std::uint64_t last_frame = ~0ull;
        if (!Engine::exists()) WebClient::get().pump();
        else if (auto f = Engine::current().time().frame; f != last_frame) {
            last_frame = f;
            WebClient::get().pump();
        }
    }
    return done_;
}

void detail::transport_start(const std::shared_ptr<WebRequest>& r) { WebClient::get().start(r); }
void detail::transport_pump() { WebClient::get().pump(); }
std::size_t detail::transport_open_count() { return WebClient::get().open_count(); }
std::vector<std::string> detail::transport_open_urls() { return WebClient::get().open_urls(); }

// ---- reachability ----

bool internet_reachable() {
    // A forced answer takes precedence and the interfaces are not looked at.
    if (auto forced = detail::forced_reachability()) return *forced;
    ifaddrs* list = nullptr;
    // If the interfaces cannot be listed, the answer is unreachable.
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        // An interface may have no address, so the pointer is tested before its family is read
        // below. Loopback is skipped because it is up even with no network.
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING))
            continue;
        const int family = a->ifa_addr->sa_family;
        // The first running interface with an IPv4 or IPv6 address ends the loop. This shows a
        // local connection, not that any server answers.
        up = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return up;
}

} // namespace engine
