# Writes the bytes of IN as a C++ source defining platform::embedded_font() (cmake -DIN=... -DOUT=... -P).
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN} at build time.\n#include \"platform/web/embedded_font.h\"\n\n"
  "namespace {\nconst unsigned char kFont[] = {\n${bytes}\n};\n} // namespace\n\n"
  "std::vector<unsigned char> platform::embedded_font() { return {kFont, kFont + sizeof kFont}; }\n")
