// Web requests of the browser build on emscripten_fetch: caps checked as bytes arrive, a total timeout, navigator.onLine.
//
// The same interface as the libcurl transport (engine/web.h); the browser does the connecting and follows
// redirects itself, so the redirect limits and the separate connect timeout are not ours to enforce here.
#include "engine/web.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/web_image.h"

// emscripten_fetch_close() of this emscripten does not stop the browser's transfer, whose handlers would
// then write into the freed fetch: the transfer is detached and aborted first.
EM_JS(void, snack_fetch_abort, (unsigned id), {
    var x = Fetch.xhrs[id - 1];
    if (!x) return;
    x.onload = x.onerror = x.ontimeout = x.onprogress = x.onreadystatechange = null;
    x.abort();
});
EM_JS(int, snack_browser_online, (), { return (typeof navigator === 'undefined' || navigator.onLine !== false) ? 1 : 0; });

namespace engine {

struct WebRequest::State {
    emscripten_fetch_t* fetch = nullptr; // open until finished or cancelled
    bool finished = false;               // a callback came: success, error or timeout
    bool over_cap = false;
    bool timed_out = false;
    std::size_t cap = 0;
    int status = 0;
    std::string body;
    std::string status_text;

    void close() {
        if (!fetch) return;
        if (!finished) {
            snack_fetch_abort(fetch->id);
            fetch->__attributes.onerror = nullptr; // close() would report the abort to it
        }
        emscripten_fetch_close(fetch);
        fetch = nullptr;
    }
    ~State() { close(); }
};

WebRequest::WebRequest(Kind kind, std::string url, std::size_t cap)
    : kind_(kind), url_(std::move(url)), cap_(cap), state_(std::make_unique<State>()) {}

WebRequest::~WebRequest() = default;

namespace {

using detail::url_scheme;

struct Callbacks {
    static WebRequest::State& state(emscripten_fetch_t* f) { return *static_cast<WebRequest::State*>(f->userData); }
    static std::size_t cap_of(emscripten_fetch_t* f) { return state(f).cap; }

    static void on_success(emscripten_fetch_t* f) {
        auto& st = state(f);
        st.finished = true;
        st.status = f->status;
        if (f->numBytes > cap_of(f)) st.over_cap = true;
        else st.body.assign(f->data, static_cast<std::size_t>(f->numBytes));
    }
    static void on_error(emscripten_fetch_t* f) {
        auto& st = state(f);
        st.finished = true;
        st.status = f->status;
        st.status_text = f->statusText;
        // A 4xx / 5xx answer comes here too, with its body: the caller sees the status as on the desktop.
        if (f->status >= 100 && f->numBytes <= cap_of(f) && f->data) st.body.assign(f->data, static_cast<std::size_t>(f->numBytes));
        // The browser reports a timed-out transfer as an error without any status.
        if (f->status == 0 && f->readyState != 4) st.timed_out = true;
    }
    static void on_progress(emscripten_fetch_t* f) {
        auto& st = state(f);
        const std::uint64_t arrived = f->dataOffset + f->numBytes;
        if (arrived > cap_of(f) || f->totalBytes > cap_of(f)) st.over_cap = true;
    }
};

} // namespace

class WebClient {
public:
    static WebClient& get() {
        static WebClient client;
        return client;
    }

    void start(const std::shared_ptr<WebRequest>& r) {
        const std::string scheme = url_scheme(r->url_);
        if (scheme != "http" && scheme != "https") {
            refuse(*r, "only http and https addresses are fetched");
            return;
        }
        r->state_->cap = r->cap_;
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = static_cast<unsigned long>(WebLimits::kTotalTimeoutMs);
        attr.userData = r->state_.get();
        attr.onsuccess = &Callbacks::on_success;
        attr.onerror = &Callbacks::on_error;
        attr.onprogress = &Callbacks::on_progress;
        r->state_->fetch = emscripten_fetch(&attr, r->url_.c_str());
        if (!r->state_->fetch) {
            fail(*r, "the request could not be started");
            return;
        }
        open_.push_back(r);
    }

    void pump() {
        // A request nobody holds any more is cancelled.
        for (auto& r : open_)
            if (r.use_count() == 1) r->state_->close();
        std::erase_if(open_, [](auto& r) { return r.use_count() == 1; });
        for (auto& r : open_) {
            auto& st = *r->state_;
            if (st.over_cap) {
                st.close();
                refuse(*r, "body over " + std::to_string(r->cap_) + " bytes");
            } else if (st.finished) {
                st.close();
                finish(*r);
            }
        }
        std::erase_if(open_, [](auto& r) { return r->done_; });
    }

    std::size_t open_count() const { return open_.size(); }
    std::vector<std::string> open_urls() const {
        std::vector<std::string> out;
        for (auto& r : open_)
            if (!r->done_ && r.use_count() > 1) out.push_back(r->url_);
        return out;
    }

private:
    static void fail(WebRequest& r, std::string why) {
        r.network_error_ = true;
        r.error_ = std::move(why);
        r.done_ = true;
    }
    static void refuse(WebRequest& r, const std::string& why) {
        Log::warning("web: refused " + r.url_ + ": " + why);
        r.body_.clear();
        fail(r, why);
    }

    static void finish(WebRequest& r) {
        auto& st = *r.state_;
        r.status_ = st.status >= 100 ? st.status : 0;
        if (r.status_ == 0) {
            // No answer at all: offline, refused, a cross-origin answer without CORS headers, or the timeout.
            return fail(r, st.timed_out ? "timed out after " + std::to_string(WebLimits::kTotalTimeoutMs) + " ms"
                                        : "no response" + (st.status_text.empty() ? "" : " (" + st.status_text + ")"));
        }
        r.body_ = std::move(st.body);
        if (r.kind_ == WebRequest::Kind::Text || r.status_ != 200) {
            r.done_ = true;
            return;
        }
        // No threads here: the icon is decoded in this frame (icons are small; the cap bounds the work).
        if (std::string why = detail::check_image(r.body_); !why.empty()) return refuse(r, why);
        std::string why;
        auto image = detail::decode_image(r.body_, why);
        r.body_.clear();
        if (!image) return refuse(r, "the image cannot be decoded (" + why + ")");
        r.texture_ = std::move(image);
        r.done_ = true;
    }

    std::vector<std::shared_ptr<WebRequest>> open_;
};

bool WebRequest::done() {
    if (!done_) WebClient::get().pump();
    return done_;
}

void detail::transport_start(const std::shared_ptr<WebRequest>& r) { WebClient::get().start(r); }
void detail::transport_pump() { WebClient::get().pump(); }
std::size_t detail::transport_open_count() { return WebClient::get().open_count(); }
std::vector<std::string> detail::transport_open_urls() { return WebClient::get().open_urls(); }

bool internet_reachable() {
    if (auto forced = detail::forced_reachability()) return *forced;
    return snack_browser_online() != 0;
}

} // namespace engine
