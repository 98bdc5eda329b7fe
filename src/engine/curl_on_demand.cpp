// libcurl loaded when the first web request is made: linked directly, it and its TLS, Kerberos and LDAP
// libraries cost every start of the game about 9 ms and 3 MB before main, for a feed most starts never ask for.
//
// These are the libcurl entry points engine/web uses, defined here and forwarded to the library opened
// with dlopen on first use. Without the library every call fails the way libcurl reports a failure, and
// web requests end with their network error.
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>
#include <mutex>

#undef curl_easy_setopt
#undef curl_easy_getinfo

namespace {

struct Curl {
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
    bool ok = false;
};

template <class F>
bool bind(void* lib, F& fn, const char* name) {
    fn = reinterpret_cast<F>(dlsym(lib, name));
    return fn != nullptr;
}

const Curl& curl() {
    static Curl c;
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = nullptr;
        for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"})
            if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
        if (!lib) return;
        c.ok = bind(lib, c.global_init, "curl_global_init") && bind(lib, c.easy_init, "curl_easy_init") &&
               bind(lib, c.easy_setopt, "curl_easy_setopt") && bind(lib, c.easy_getinfo, "curl_easy_getinfo") &&
               bind(lib, c.easy_cleanup, "curl_easy_cleanup") && bind(lib, c.easy_strerror, "curl_easy_strerror") &&
               bind(lib, c.multi_init, "curl_multi_init") && bind(lib, c.multi_add_handle, "curl_multi_add_handle") &&
               bind(lib, c.multi_remove_handle, "curl_multi_remove_handle") &&
               bind(lib, c.multi_perform, "curl_multi_perform") && bind(lib, c.multi_info_read, "curl_multi_info_read") &&
               bind(lib, c.multi_cleanup, "curl_multi_cleanup");
    });
    return c;
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags) { return curl().ok ? curl().global_init(flags) : CURLE_FAILED_INIT; }

CURL* curl_easy_init() { return curl().ok ? curl().easy_init() : nullptr; }

// Every option takes one argument, whose type the option's number range tells (as libcurl itself reads it).
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    if (!curl().ok) return CURLE_FAILED_INIT;
    va_list ap;
    va_start(ap, option);
    CURLcode r;
    if (option < CURLOPTTYPE_OBJECTPOINT) r = curl().easy_setopt(handle, option, va_arg(ap, long));
    else if (option < CURLOPTTYPE_OFF_T) r = curl().easy_setopt(handle, option, va_arg(ap, void*));
    else if (option < CURLOPTTYPE_BLOB) r = curl().easy_setopt(handle, option, va_arg(ap, curl_off_t));
    else r = curl().easy_setopt(handle, option, va_arg(ap, void*));
    va_end(ap);
    return r;
}

// Every query writes through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    if (!curl().ok) return CURLE_FAILED_INIT;
    va_list ap;
    va_start(ap, info);
    CURLcode r = curl().easy_getinfo(handle, info, va_arg(ap, void*));
    va_end(ap);
    return r;
}

void curl_easy_cleanup(CURL* handle) {
    if (curl().ok) curl().easy_cleanup(handle);
}

const char* curl_easy_strerror(CURLcode code) {
    return curl().ok ? curl().easy_strerror(code) : "libcurl could not be loaded";
}

CURLM* curl_multi_init() { return curl().ok ? curl().multi_init() : nullptr; }

CURLMcode curl_multi_add_handle(CURLM* m, CURL* e) { return curl().ok ? curl().multi_add_handle(m, e) : CURLM_INTERNAL_ERROR; }

CURLMcode curl_multi_remove_handle(CURLM* m, CURL* e) {
    return curl().ok ? curl().multi_remove_handle(m, e) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* m, int* running) {
    if (!curl().ok) {
        if (running) *running = 0;
        return CURLM_INTERNAL_ERROR;
    }
    return curl().multi_perform(m, running);
}

CURLMsg* curl_multi_info_read(CURLM* m, int* left) {
    if (!curl().ok) {
        if (left) *left = 0;
        return nullptr;
    }
    return curl().multi_info_read(m, left);
}

CURLMcode curl_multi_cleanup(CURLM* m) { return curl().ok ? curl().multi_cleanup(m) : CURLM_INTERNAL_ERROR; }

} // extern "C"
