// The portable floating-point text conversions, built on printf / strtod in the "C" locale.
#include "engine/compat.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine::compat::portable {

namespace {

std::to_chars_result put(char* first, char* last, const std::string& text) {
    if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

// The digits of a candidate with `digits` significant digits: `mantissa` x 10^(exp10 - digits + 1).
bool reads_back(std::uint64_t mantissa, int digits, int exp10, float value) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%llue%d", static_cast<unsigned long long>(mantissa), exp10 - digits + 1);
    return std::strtof(buf, nullptr) == value;
}

std::uint64_t pow10(int n) {
    std::uint64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Length of the longest prefix of [first, last) in from_chars' general grammar; 0 when none.
// `special` is set for inf / nan.
std::size_t match(const char* first, const char* last, bool& special) {
    special = false;
    const char* p = first;
    if (p < last && *p == '-') ++p;
    auto word = [&](const char* w) {
        std::size_t n = std::strlen(w);
        if (static_cast<std::size_t>(last - p) < n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if ((p[i] | 0x20) != w[i]) return false;
        p += n;
        return true;
    };
    if (word("inf")) {
        word("inity");
        special = true;
        return static_cast<std::size_t>(p - first);
    }
    if (word("nan")) {
        special = true;
        // "nan(chars)": only with a closing parenthesis.
        if (p < last && *p == '(') {
            const char* q = p + 1;
            while (q < last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
            if (q < last && *q == ')') p = q + 1;
        }
        return static_cast<std::size_t>(p - first);
    }
    const char* digits_start = p;
    while (p < last && *p >= '0' && *p <= '9') ++p;
    std::size_t count = static_cast<std::size_t>(p - digits_start);
    if (p < last && *p == '.') {
        const char* q = p + 1;
        while (q < last && *q >= '0' && *q <= '9') ++q;
        count += static_cast<std::size_t>(q - p - 1);
        p = q;
    }
    if (count == 0) return 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        const char* exp_digits = q;
        while (q < last && *q >= '0' && *q <= '9') ++q;
        if (q > exp_digits) p = q;
    }
    return static_cast<std::size_t>(p - first);
}

template <class T>
std::from_chars_result parse(const char* first, const char* last, T& value) {
    bool special = false;
    const std::size_t n = match(first, last, special);
    if (n == 0) return {first, std::errc::invalid_argument};
    const std::string text(first, n);
    errno = 0;
    char* end = nullptr;
    const T v = std::is_same_v<T, float> ? static_cast<T>(std::strtof(text.c_str(), &end))
                                         : static_cast<T>(std::strtod(text.c_str(), &end));
    if (!special) {
        // Beyond the type's range: infinity from finite digits, or zero from digits that are not all zero.
        if (std::isinf(v)) return {first + n, std::errc::result_out_of_range};
        if (v == 0 && errno == ERANGE) {
            bool nonzero = false;
            for (char c : text) {
                if (c == 'e' || c == 'E') break;
                nonzero |= c >= '1' && c <= '9';
            }
            if (nonzero) return {first + n, std::errc::result_out_of_range};
        }
    }
    value = v;
    return {first + n, std::errc()};
}

} // namespace

std::to_chars_result to_chars(char* first, char* last, float value) {
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) return put(first, last, sign + "nan");
    if (std::isinf(value)) return put(first, last, sign + "inf");
    if (value == 0.0f) return put(first, last, sign + "0");

    // The fewest significant digits that read back to the same float; among candidates of that length the
    // correctly rounded one, or else its neighbour (near a power of two the interval is lopsided).
    std::uint64_t mantissa = 0;
    int digits = 0, exp10 = 0;
    for (int p = 1; p <= 9 && digits == 0; ++p) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(std::fabs(value)));
        std::uint64_t m = 0;
        const char* c = buf;
        for (; *c && *c != 'e'; ++c)
            if (*c >= '0' && *c <= '9') m = m * 10 + static_cast<std::uint64_t>(*c - '0');
        const int e = std::atoi(c + 1);
        const float target = std::fabs(value);
        for (std::uint64_t cand : {m, m + 1, m - 1}) {
            if (cand < pow10(p - 1) || cand >= pow10(p)) continue;
            if (reads_back(cand, p, e, target)) {
                mantissa = cand;
                digits = p;
                exp10 = e;
                break;
            }
        }
    }
    std::string d = std::to_string(mantissa);
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    const int k = static_cast<int>(d.size());

    std::string sci = d.substr(0, 1);
    if (k > 1) {
        sci += '.';
        sci.append(d, 1);
    }
    char ebuf[16];
    std::snprintf(ebuf, sizeof ebuf, "e%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
    sci += ebuf;

    std::string fixed;
    if (exp10 >= 0) {
        if (k <= exp10 + 1) {
            // A whole number is written with its exact digits, not the shortest ones padded with zeros;
            // the length (and so the choice between the forms) is the same.
            char whole[64];
            std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
            fixed = whole;
        }
        else fixed = d.substr(0, static_cast<std::size_t>(exp10 + 1)) + "." + d.substr(static_cast<std::size_t>(exp10 + 1));
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-exp10 - 1), '0') + d;
    }
    return put(first, last, sign + (sci.size() < fixed.size() ? sci : fixed));
}

std::from_chars_result from_chars(const char* first, const char* last, float& value) {
    return parse(first, last, value);
}

std::from_chars_result from_chars(const char* first, const char* last, double& value) {
    return parse(first, last, value);
}

} // namespace engine::compat::portable
