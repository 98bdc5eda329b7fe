# Writes the bytes of IN as a C++ source defining render::baked_atlas() (cmake -DIN=... -DOUT=... -P); with
# IN empty, an empty record (the build found no font to bake).
set(bytes "")
if(IN)
  file(READ ${IN} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
endif()
file(WRITE ${OUT}.part "// Generated at build time from ${IN}.\n#include \"render/baked_atlas.h\"\n\n"
  "namespace {\nconst unsigned char kRecord[] = {\n${bytes}0};\n} // namespace\n\n"
  "std::string_view render::baked_atlas() {\n"
  "    return {reinterpret_cast<const char*>(kRecord), sizeof kRecord - 1};\n}\n")
file(RENAME ${OUT}.part ${OUT})
