// Standard-library pieces some toolchains lack (floating-point to_chars / from_chars, bit_cast), same text everywhere.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <type_traits>
#if __has_include(<bit>)
#include <bit>
#endif

namespace engine::compat {

template <class To, class From>
To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
#endif
}

// Portable versions, always built so that tests hold them to the standard library's text. They write and
// read what std::to_chars / std::from_chars do: the shortest form that reads back to the same bits
// (fixed or scientific, whichever is shorter, fixed on a tie; "1e+20", "inf", "-nan"); reading takes an
// optional '-', digits with an optional point and exponent, or inf / infinity / nan, in any case, and
// refuses leading '+' and white space; values beyond the type's range are result_out_of_range.
namespace portable {
std::to_chars_result to_chars(char* first, char* last, float value);
std::from_chars_result from_chars(const char* first, const char* last, float& value);
std::from_chars_result from_chars(const char* first, const char* last, double& value);
} // namespace portable

// What the code calls: the standard library's where it has them.
#if defined(__cpp_lib_to_chars)
inline std::to_chars_result to_chars(char* first, char* last, float value) { return std::to_chars(first, last, value); }
inline std::from_chars_result from_chars(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value);
}
inline std::from_chars_result from_chars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
#else
inline std::to_chars_result to_chars(char* first, char* last, float value) {
    return portable::to_chars(first, last, value);
}
inline std::from_chars_result from_chars(const char* first, const char* last, float& value) {
    return portable::from_chars(first, last, value);
}
inline std::from_chars_result from_chars(const char* first, const char* last, double& value) {
    return portable::from_chars(first, last, value);
}
#endif
// Integers: every toolchain has them.
template <class Int, std::enable_if_t<std::is_integral_v<Int>, int> = 0>
std::to_chars_result to_chars(char* first, char* last, Int value) {
    return std::to_chars(first, last, value);
}
template <class Int, std::enable_if_t<std::is_integral_v<Int>, int> = 0>
std::from_chars_result from_chars(const char* first, const char* last, Int& value) {
    return std::from_chars(first, last, value);
}

} // namespace engine::compat
