// SHA-256 of a byte string: the identity of a file whose name carries its digest.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The digest as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

} // namespace engine
