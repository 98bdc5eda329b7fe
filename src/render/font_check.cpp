// Bounded, non-blocking font file reads, and the table checks that keep the glyph reader inside the font.
#include "render/font_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

namespace render {

// Turns a path into bytes and bytes into a verdict on a TrueType font. read_font_file loads a
// regular file up to the size cap, and check_truetype wraps the bytes in a Span and runs one
// Checker over them. The checker proves the table directory first, since table() hands out
// sub-spans on the strength of it, then metrics, outlines, character map and kerning in that
// order. The metrics step stores the glyph count and location format that the outline step needs.
// The first failure stops the run and its message becomes the result.
bool read_font_file(const std::string& path, std::vector<unsigned char>& out, std::string& error) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "'" + path + "' is not a regular file";
        ::close(fd);
        return false;
    }
    // The cast to unsigned makes a negative size a huge one, so it is refused here as well.
    if (static_cast<unsigned long long>(st.st_size) > kMaxFontBytes) {
        error = "'" + path + "' is larger than " + std::to_string(kMaxFontBytes) + " bytes";
        ::close(fd);
        return false;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // A file of 100 bytes is read in full, the buffer grows to 101, and the next read returns 0
    // and ends the loop. An empty file takes the same path with a buffer of one byte and succeeds
    // with no data.
    for (;;) {
        // One byte more than the size said: a file that grew meanwhile is caught by the cap, not cut.
        if (done == out.size()) {
            // The buffer can reach one byte past the cap and no further; if that byte is filled
            // too, the size test after the loop refuses the file.
            if (out.size() > kMaxFontBytes) break;
            out.resize(out.size() + 1);
        }
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "cannot read '" + path + "': " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done > kMaxFontBytes) {
        error = "'" + path + "' is larger than " + std::to_string(kMaxFontBytes) + " bytes";
        return false;
    }
    // Drops the unused probe byte, so the vector's size is exactly the number of bytes read.
    out.resize(done);
    out.shrink_to_fit(); // the probe byte doubled the capacity; the font keeps these bytes as long as it lives
    return true;
}

namespace {

// A bounded view of big-endian font data.
struct Span {
    // Borrowed memory: a Span and the sub-spans made from it are valid only while the caller's
    // buffer lives.
    const unsigned char* p = nullptr;
    std::size_t n = 0;

    // Compares by subtraction so that a huge offset or length cannot wrap around. With n = 100,
    // offset 90 and length 20, the test is 20 <= 10 and fails. An offset equal to n passes with
    // length 0, which callers use to test a position alone.
    bool has(std::uint64_t off, std::uint64_t len) const { return off <= n && len <= n - off; }
    // The readers below do no bounds test of their own; a has() covering the bytes must come
    // first.
    unsigned u8(std::size_t o) const { return p[o]; }
    unsigned u16(std::size_t o) const { return static_cast<unsigned>(p[o] << 8 | p[o + 1]); }
    // Reinterprets the 16 bits as two's complement, so 0xFFFF reads as -1.
    int s16(std::size_t o) const { return static_cast<std::int16_t>(u16(o)); }
    std::uint32_t u32(std::size_t o) const {
        // Each byte is widened before the shift, because a top byte of 0x80 or more would not fit
        // a signed int when shifted by 24.
        return static_cast<std::uint32_t>(p[o]) << 24 | static_cast<std::uint32_t>(p[o + 1]) << 16 |
               static_cast<std::uint32_t>(p[o + 2]) << 8 | p[o + 3];
    }
    // The caller must have shown that off and len fit; neither this nor from() clamps them.
    Span sub(std::size_t off, std::size_t len) const { return {p + off, len}; }
    Span from(std::size_t off) const { return {p + off, n - off}; }
};

// Composite glyphs nest; the reader recurses once per level and builds the whole outline in memory.
constexpr int kMaxCompositeDepth = 16;
// Applies to a simple glyph by itself and to a composite glyph with its parts added up.
constexpr std::uint64_t kMaxOutlineVertices = 16384;

// Built for one pass over one font: the error and the per-glyph tables stay in the object after
// run().
class Checker {
public:
    explicit Checker(Span file) : file_(file) {}

    // The bool from check() can be dropped because every false comes with a message from fail(),
    // so an empty string means success.
    std::string run() {
        check();
        return error_;
    }

private:
    bool fail(std::string why) {
        // Keeps the first message, and returning false lets a check report and leave in one
        // statement.
        if (error_.empty()) error_ = std::move(why);
        return false;
    }

    // The first record with the tag, as the reader looks it up.
    std::optional<Span> table(const char* tag) const {
        // Reads the directory without testing it, so check() must have validated the record count
        // and each record's range before the first call.
        const unsigned count = file_.u16(4);
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t rec = 12 + 16 * static_cast<std::size_t>(i);
            // A tag that occurs twice resolves to its earliest record. The span covers the table
            // alone, so later has() calls are held to the table's length and not the file's.
            if (std::memcmp(file_.p + rec, tag, 4) == 0) return file_.sub(file_.u32(rec + 8), file_.u32(rec + 12));
        }
        return std::nullopt;
    }

    bool check() {
        if (!file_.has(0, 12)) return fail("too short for a font");
        const std::uint32_t version = file_.u32(0);
        if (version == 0x74746366u) return fail("a font collection, not a single font");
        if (version == 0x4F54544Fu) return fail("CFF outlines; only TrueType outlines are read");
        if (version != 0x00010000u && version != 0x74727565u) return fail("not a TrueType font");
        const unsigned count = file_.u16(4);
        // Records of 16 bytes follow the 12-byte header: 10 tables need 172 bytes in all.
        if (!file_.has(12, 16ull * count)) return fail("the table directory is cut short");
        // Covers every record, even for tables that are not used later, because table() builds its
        // span from any matching record unchecked.
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t rec = 12 + 16 * static_cast<std::size_t>(i);
            if (!file_.has(file_.u32(rec + 8), file_.u32(rec + 12)))
                return fail("table '" + std::string(reinterpret_cast<const char*>(file_.p + rec), 4) +
                            "' lies outside the file");
        }
        // Later steps dereference table() for these seven without testing the optional. 'kern' and
        // 'GPOS' are left out because a font may lack them.
        for (const char* tag : {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"})
            if (!table(tag)) return fail(std::string("no '") + tag + "' table");
        // The order matters: check_outlines() sizes its arrays with the glyph count and reads
        // 'loca' by the format, and both are set in check_metrics().
        return check_metrics() && check_outlines() && check_cmap() && check_kern() && check_gpos();
    }

    bool check_metrics() {
        const Span head = *table("head"), hhea = *table("hhea"), maxp = *table("maxp"), hmtx = *table("hmtx");
        if (!head.has(0, 54)) return fail("'head' is cut short");
        loca_format_ = head.u16(50);
        if (loca_format_ > 1) return fail("unknown glyph location format");
        if (!hhea.has(0, 36)) return fail("'hhea' is cut short");
        // The descent is normally negative: an ascent of 1900 and a descent of -480 give 2380. The
        // subtraction is done in int, so it cannot overflow.
        if (hhea.s16(4) - hhea.s16(6) <= 0) return fail("the ascent is not above the descent");
        if (!maxp.has(0, 6)) return fail("'maxp' is cut short");
        glyphs_ = maxp.u16(4);
        if (glyphs_ == 0) return fail("no glyphs");
        const unsigned long_metrics = hhea.u16(34);
        // Keeping the count at or below the number of glyphs also keeps the unsigned subtraction
        // on the next line from wrapping.
        if (long_metrics == 0 || long_metrics > glyphs_) return fail("bad count of horizontal metrics");
        // The first entries hold an advance and a bearing in 4 bytes, the remaining glyphs only a
        // bearing in 2. With 3 long metrics and 10 glyphs that is 12 + 14 = 26 bytes.
        if (!hmtx.has(0, 4ull * long_metrics + 2ull * (glyphs_ - long_metrics))) return fail("'hmtx' is cut short");
        return true;
    }

    // Works in two passes: check_glyph() tests each glyph's own bytes and notes its parts, then
    // visit() follows the parts. They stay apart because a composite may name a glyph with a
    // higher index that has not been checked yet.
    bool check_outlines() {
        const Span loca = *table("loca"), glyf = *table("glyf");
        const std::size_t entry = loca_format_ == 0 ? 2 : 4;
        // There is one entry more than there are glyphs, since a glyph ends where the next entry
        // begins.
        if (!loca.has(0, entry * (glyphs_ + 1ull))) return fail("'loca' is cut short");
        // The short format stores half the byte offset, so an entry of 100 means byte 200; the
        // long format stores the offset itself.
        auto at = [&](unsigned g) -> std::uint64_t { return loca_format_ == 0 ? 2ull * loca.u16(2 * g) : loca.u32(4 * g); };
        children_.assign(glyphs_, {});
        vertices_.assign(glyphs_, 0);
        for (unsigned g = 0; g < glyphs_; ++g) {
            const std::uint64_t begin = at(g), end = at(g + 1);
            if (begin > end || end > glyf.n) return fail("glyph " + std::to_string(g) + " lies outside 'glyf'");
            // Equal offsets mean a glyph without an outline, such as a space. It keeps zero
            // vertices and no parts.
            if (begin == end) continue;
            if (!check_glyph(g, glyf.sub(begin, end - begin))) return false;
        }
        // Composite glyphs: every part exists, no glyph contains itself, and the whole outline stays bounded.
        std::vector<int> state(glyphs_, 0); // 0 unseen, 1 on the current path, 2 done
        // Depth-first walk that turns vertices_[g] from the glyph's own count into the total with
        // all its parts.
        std::function<bool(unsigned, int)> visit = [&](unsigned g, int depth) -> bool {
            // A finished glyph already holds its full total, so a part shared by many composites
            // is walked once.
            if (state[g] == 2) return true;
            if (state[g] == 1) return fail("composite glyph " + std::to_string(g) + " contains itself");
            if (depth > kMaxCompositeDepth) return fail("composite glyphs nest too deep");
            // Set before the parts are visited; a part that leads back to this glyph then finds
            // state 1 and is reported as a cycle.
            state[g] = 1;
            for (unsigned c : children_[g]) {
                if (!visit(c, depth + 1)) return false;
                // A part counts once for each use: one of 40 vertices used twice adds 80. Testing
                // the limit after each addition keeps the sum small.
                vertices_[g] += vertices_[c];
                if (vertices_[g] > kMaxOutlineVertices) return fail("glyph " + std::to_string(g) + " is too complex");
            }
            state[g] = 2;
            return true;
        };
        for (unsigned g = 0; g < glyphs_; ++g)
            if (!visit(g, 0)) return false;
        return true;
    }

    // The outline as the reader walks it: header, contour ends, instructions, flags with repeats, coordinates.
    bool check_glyph(unsigned g, Span data) {
        const std::string name = "glyph " + std::to_string(g);
        if (!data.has(0, 10)) return fail(name + " is cut short");
        // The sign selects the layout: positive is a simple outline, negative a composite, and
        // zero has nothing further to check.
        const int contours = data.s16(0);
        if (contours > 0) {
            const std::size_t nc = static_cast<std::size_t>(contours);
            // Two bytes for each contour end, and two more for the instruction length read below.
            if (!data.has(10, 2 * nc + 2)) return fail(name + " is cut short");
            std::vector<unsigned> ends(nc);
            for (std::size_t k = 0; k < nc; ++k) {
                ends[k] = data.u16(10 + 2 * k);
                // Strictly rising ends make the last one the largest, so it alone gives the point
                // count, and no contour is empty.
                if (k > 0 && ends[k] <= ends[k - 1]) return fail(name + " has contours out of order");
            }
            // Ends are inclusive point indices: ends of 3 and 7 make 8 points.
            const std::size_t points = ends.back() + 1u;
            // Skips the header, the ends, the length field and the instructions. Two contours with
            // 5 instruction bytes put the first flag at 12 + 4 + 5 = 21.
            std::size_t pos = 12 + 2 * nc + data.u16(10 + 2 * nc);
            if (!data.has(pos, 0)) return fail(name + " is cut short");
            std::vector<unsigned char> flags(points);
            unsigned repeat = 0, flag = 0;
            for (std::size_t i = 0; i < points; ++i) {
                if (repeat == 0) {
                    if (!data.has(pos, 1)) return fail(name + " is cut short");
                    flag = data.u8(pos++);
                    // Bit 8 says that a repeat count follows. A count of 3 makes this flag stand
                    // for four points: this one and the next three.
                    if (flag & 8) {
                        if (!data.has(pos, 1)) return fail(name + " is cut short");
                        repeat = data.u8(pos++);
                    }
                } else {
                    --repeat;
                }
                flags[i] = static_cast<unsigned char>(flag);
            }
            // Adds up the bytes the flags imply for x and y. A short coordinate takes 1 byte, an
            // unchanged one none, any other 2. Flag 0x12 has a short x and a full y, so it adds 1
            // + 2 = 3.
            std::uint64_t coords = 0;
            for (unsigned char f : flags)
                coords += ((f & 2) ? 1 : (f & 16) ? 0 : 2) + ((f & 4) ? 1 : (f & 32) ? 0 : 2);
            if (!data.has(pos, coords)) return fail(name + " is cut short");
            // A contour that starts off the curve is closed through its next point: it needs one.
            for (std::size_t k = 0, start = 0; k < nc; start = ends[k] + 1u, ++k)
                if (!(flags[start] & 1) && ends[k] == start) return fail(name + " has a contour of one control point");
            // Counts two vertices per contour on top of the points: 8 points in 2 contours count
            // as 12.
            vertices_[g] = points + 2 * nc;
            if (vertices_[g] > kMaxOutlineVertices) return fail(name + " is too complex");
        } else if (contours < 0) {
            // Part records follow the header, each with flags, a glyph index, two offsets and an
            // optional transform. Each pass moves forward by at least 6 bytes and is
            // bounds-checked, so a chain of "more" bits cannot run forever.
            std::size_t pos = 10;
            for (bool more = true; more;) {
                if (!data.has(pos, 4)) return fail(name + " is cut short");
                const unsigned f = data.u16(pos), part = data.u16(pos + 2);
                pos += 4;
                // Without x/y offsets a part is placed by matching points, which the reader cannot do.
                if (!(f & 2)) return fail(name + " places a part by matching points");
                // The offsets are two words or two bytes. Flags 0x23 mean word offsets and another
                // part to come, so that record takes 4 + 4 = 8 bytes.
                pos += (f & 1) ? 4 : 2;
                // The transform is one scale, separate x and y scales, or a 2x2 matrix, at 2 bytes
                // a value; the first bit set decides.
                if (f & 8) pos += 2;
                else if (f & 0x40) pos += 4;
                else if (f & 0x80) pos += 8;
                if (!data.has(pos, 0)) return fail(name + " is cut short");
                // visit() uses this number as an index into the per-glyph arrays, so it has to be
                // in range before it is stored.
                if (part >= glyphs_) return fail(name + " uses a glyph that does not exist");
                children_[g].push_back(part);
                more = (f & 0x20) != 0;
            }
        }
        return true;
    }

    // The Unicode map the reader picks (the last Windows Unicode or Unicode-platform record), in a format it reads.
    bool check_cmap() {
        const Span cmap = *table("cmap");
        if (!cmap.has(0, 4)) return fail("'cmap' is cut short");
        const unsigned records = cmap.u16(2);
        if (!cmap.has(4, 8ull * records)) return fail("'cmap' is cut short");
        std::optional<std::uint32_t> chosen;
        for (unsigned i = 0; i < records; ++i) {
            const std::size_t r = 4 + 8 * static_cast<std::size_t>(i);
            const unsigned platform = cmap.u16(r), encoding = cmap.u16(r + 2);
            // Overwrites an earlier match, which is what makes the last suitable record win.
            if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0) chosen = cmap.u32(r + 4);
        }
        if (!chosen) return fail("no Unicode character map");
        // Four bytes are enough for the format and the 16-bit length read next; each case then
        // tests what its own format needs.
        if (*chosen == 0 || !cmap.has(*chosen, 4)) return fail("the character map lies outside 'cmap'");
        const Span m = cmap.from(*chosen);
        const unsigned format = m.u16(0);
        switch (format) {
        case 0:
            if (!m.has(0, m.u16(2))) return fail("the character map is cut short");
            return true;
        case 6:
            // A 10-byte header with the entry count at 8, then one 2-byte glyph index per entry.
            if (!m.has(0, 10) || !m.has(10, 2ull * m.u16(8))) return fail("the character map is cut short");
            return true;
        case 12:
        case 13:
            // The group count is a full 32-bit value, so the product with 12 is taken in 64 bits,
            // where it cannot wrap.
            if (!m.has(0, 16) || !m.has(16, 12ull * m.u32(12))) return fail("the character map is cut short");
            return true;
        case 4: return check_cmap4(m);
        default: return fail("character map format " + std::to_string(format) + " is not read");
        }
    }

    bool check_cmap4(Span m) {
        if (!m.has(0, 14)) return fail("the character map is cut short");
        // The field holds twice the segment count, which is why an odd value is refused.
        const unsigned segs = m.u16(6) / 2;
        if (segs == 0 || m.u16(6) % 2) return fail("bad segment count in the character map");
        // Four 2-byte arrays with one entry per segment follow the header, with 2 bytes of padding
        // after the first array.
        if (!m.has(14, 8ull * segs + 2)) return fail("the character map is cut short");
        // The reader's binary search steps by these fields unchecked: they must be the ones the count implies.
        unsigned log2 = 0;
        while ((2u << log2) <= segs) ++log2;
        // The largest power of two not above the count, doubled. For 5 segments log2 is 2, range
        // is 8 and the last field must be 10 - 8 = 2.
        const unsigned range = 2u << log2;
        if (m.u16(8) != range || m.u16(10) != log2 || m.u16(12) != 2 * segs - range)
            return fail("the character map's search fields do not match its segments");
        for (unsigned i = 0; i < segs; ++i) {
            const unsigned last = m.u16(14 + 2 * i), first = m.u16(16 + 2 * segs + 2 * i);
            const std::size_t offset_at = 16 + 6 * static_cast<std::size_t>(segs) + 2 * i;
            const unsigned offset = m.u16(offset_at);
            // A zero offset means that the glyph comes from the segment's delta, with no array to
            // read. A segment whose first code is above its last holds no characters.
            if (offset == 0 || first > last) continue;
            // The offset counts from the place where it is stored. Only the last character is
            // tested, as it reaches furthest: stored at 28 with offset 4 and codes 65 to 90, it
            // reads at 28 + 4 + 50 = 82.
            if (!m.has(offset_at + offset + 2ull * (last - first), 2)) return fail("the character map points outside itself");
        }
        return true;
    }

    bool check_kern() {
        const auto kern = table("kern");
        // Kerning is optional, so a font without the table passes.
        if (!kern) return true;
        if (!kern->has(0, 4)) return fail("'kern' is cut short");
        if (kern->u16(2) < 1) return true;
        if (!kern->has(0, 18)) return fail("'kern' is cut short");
        // Pair records of 6 bytes start at 18, so 100 pairs end at byte 618. With any other value
        // at 8 the pairs are not examined.
        if (kern->u16(8) == 1 && !kern->has(18, 6ull * kern->u16(10))) return fail("'kern' is cut short");
        return true;
    }

    // Pair kerning as the reader looks it up: lookups of type 2, pair formats 1 and 2 with x advances.
    bool check_gpos() {
        const auto found = table("GPOS");
        if (!found) return true;
        const Span gpos = *found;
        if (!gpos.has(0, 10)) return fail("'GPOS' is cut short");
        if (gpos.u16(0) != 1 || gpos.u16(2) != 0) return true; // the reader skips other versions
        const std::size_t list = gpos.u16(8);
        if (!gpos.has(list, 2) || !gpos.has(list + 2, 2ull * gpos.u16(list))) return fail("'GPOS' lookups lie outside it");
        for (unsigned i = 0, n = gpos.u16(list); i < n; ++i) {
            // Offsets nest: a lookup is relative to the lookup list, and a subtable is relative to
            // its lookup.
            const std::size_t lookup = list + gpos.u16(list + 2 + 2 * i);
            if (!gpos.has(lookup, 6)) return fail("a 'GPOS' lookup lies outside it");
            if (gpos.u16(lookup) != 2) continue;
            const unsigned subtables = gpos.u16(lookup + 4);
            if (!gpos.has(lookup + 6, 2ull * subtables)) return fail("a 'GPOS' lookup is cut short");
            for (unsigned s = 0; s < subtables; ++s)
                if (!check_pair_table(gpos, lookup + gpos.u16(lookup + 6 + 2 * s))) return false;
        }
        return true;
    }

    // The highest index the coverage table can give, or -1 when it gives none (the reader then skips the table).
    std::optional<long> max_coverage_index(Span gpos, std::size_t c) {
        // An empty optional means a malformed table with the error already set, unlike -1, which
        // is a valid answer.
        if (!gpos.has(c, 4)) return fail("a 'GPOS' coverage table lies outside it"), std::nullopt;
        const unsigned format = gpos.u16(c), count = gpos.u16(c + 2);
        if (format == 1) {
            if (!gpos.has(c + 4, 2ull * count)) return fail("a 'GPOS' coverage table is cut short"), std::nullopt;
            // Format 1 numbers its glyphs from 0 in list order, so an empty list gives -1.
            return static_cast<long>(count) - 1;
        }
        if (format == 2) {
            if (!gpos.has(c + 4, 6ull * count)) return fail("a 'GPOS' coverage table is cut short"), std::nullopt;
            long most = -1;
            for (unsigned r = 0; r < count; ++r) {
                const std::size_t rec = c + 4 + 6 * static_cast<std::size_t>(r);
                const unsigned first = gpos.u16(rec), last = gpos.u16(rec + 2);
                // A range starts at its stored index and rises by one per glyph: glyphs 10 to 14
                // starting at 3 reach 7. The maximum runs over all ranges, so their order does not
                // matter.
                if (first <= last) most = std::max(most, static_cast<long>(gpos.u16(rec + 4)) + static_cast<long>(last - first));
            }
            return most;
        }
        return -1;
    }

    bool check_class_def(Span gpos, std::size_t c) {
        if (!gpos.has(c, 4)) return fail("a 'GPOS' class table lies outside it");
        const unsigned format = gpos.u16(c);
        // Format 1 keeps a count at 4 and one 2-byte class per glyph from 6; format 2 has 6-byte
        // range records. As fail() returns false, the || both reports and yields the result. Other
        // formats pass unexamined.
        if (format == 1) return (gpos.has(c, 6) && gpos.has(c + 6, 2ull * gpos.u16(c + 4))) || fail("a 'GPOS' class table is cut short");
        if (format == 2) return gpos.has(c + 4, 6ull * gpos.u16(c + 2)) || fail("a 'GPOS' class table is cut short");
        return true;
    }

    bool check_pair_table(Span gpos, std::size_t t) {
        if (!gpos.has(t, 4)) return fail("a 'GPOS' pair table lies outside it");
        // Coverage, class tables and pair sets are all located relative to the start of this pair
        // table.
        const auto most = max_coverage_index(gpos, t + gpos.u16(t + 2));
        if (!most) return false;
        if (*most < 0) return true;
        const unsigned format = gpos.u16(t);
        if (format == 1) {
            if (!gpos.has(t, 10)) return fail("a 'GPOS' pair table is cut short");
            // Value format 4 for the first glyph and 0 for the second mean a lone x advance. Other
            // combinations are left unexamined and accepted.
            if (gpos.u16(t + 4) != 4 || gpos.u16(t + 6) != 0) return true;
            const unsigned sets = gpos.u16(t + 8);
            // The reader fetches a pair set's offset and its count for any covered glyph, before it checks the index.
            if (!gpos.has(t + 10, 2ull * (static_cast<unsigned long>(*most) + 1))) return fail("a 'GPOS' pair table is cut short");
            for (long k = 0; k <= *most; ++k) {
                const std::size_t set = t + gpos.u16(t + 10 + 2 * static_cast<std::size_t>(k));
                if (!gpos.has(set, 2)) return fail("a 'GPOS' pair set lies outside it");
                // Each pair takes 4 bytes, the second glyph and the advance. Pairs are tested only
                // for indices below the declared set count; beyond it the 2-byte count alone must
                // be readable.
                if (static_cast<unsigned long>(k) < sets && !gpos.has(set + 2, 4ull * gpos.u16(set)))
                    return fail("a 'GPOS' pair set is cut short");
            }
            return true;
        }
        if (format == 2) {
            if (!gpos.has(t, 16)) return fail("a 'GPOS' pair table is cut short");
            if (gpos.u16(t + 4) != 4 || gpos.u16(t + 6) != 0) return true;
            if (!check_class_def(gpos, t + gpos.u16(t + 8)) || !check_class_def(gpos, t + gpos.u16(t + 10))) return false;
            // One 2-byte advance for each pair of classes: 3 by 4 classes need 24 bytes from
            // offset 16.
            if (!gpos.has(t + 16, 2ull * gpos.u16(t + 12) * gpos.u16(t + 14))) return fail("a 'GPOS' class pair table is cut short");
        }
        return true;
    }

    Span file_;
    std::string error_;
    // 0 for short offsets, 1 for long ones; check_metrics() refuses anything else.
    unsigned loca_format_ = 0;
    unsigned glyphs_ = 0;
    // Part indices per glyph, with repeats kept because each use adds vertices.
    std::vector<std::vector<unsigned>> children_;
    // Holds each glyph's own count after check_glyph(), and the total with its parts once visit()
    // has finished it.
    std::vector<std::uint64_t> vertices_;
};

} // namespace

std::string check_truetype(const unsigned char* data, std::size_t size) {
    // Handled here so that the checker always starts with a real pointer and at least one byte.
    if (!data || size == 0) return "empty";
    return Checker(Span{data, size}).run();
}

} // namespace render
