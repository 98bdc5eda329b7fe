// The plain-record JSON reader: a strict reader of one object, its top-level values kept, nested ones checked
// and skipped (a general JSON library cost the browser's wasm ~17 KB for this).
#include "engine/json_record.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace engine {

namespace {

// Parses a JSON text into a list of key and value pairs and answers typed reads from it.
// JsonRecord::parse runs a Reader, whose cursor only moves forward, over the whole text; it checks
// everything but stores just the members of the outermost object, with nested containers reduced
// to their kind. A read looks its key up in that list, compares the stored kind with the wanted
// type, and either assigns the field or logs a warning. In a Value, kind decides which other field
// is meaningful; null, arrays and objects use none.
struct Value {
    enum class Kind { Null, Boolean, Unsigned, Signed, Float, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::uint64_t u = 0;
    std::int64_t s = 0;
    double d = 0.0;
    std::string text;
};

// The three number kinds share one name, because the split between them is internal to this
// reader.
const char* type_name(Value::Kind k) {
    switch (k) {
    case Value::Kind::Null:
        return "null";
    case Value::Kind::Boolean:
        return "boolean";
    case Value::Kind::String:
        return "string";
    case Value::Kind::Array:
        return "array";
    case Value::Kind::Object:
        return "object";
    default:
        return "number";
    }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// RFC 8259 as written: no comments, no trailing commas, well-formed UTF-8 in strings, a UTF-8 byte order mark
// allowed in front. Nesting is followed on a stack of its own, so a deep feed cannot exhaust the call stack.
class Reader {
  public:
    // Only a view is kept, so the text must outlive the Reader; the strings it yields are copies.
    explicit Reader(std::string_view text) : t_(text) {}

    // The document's own kind; the top-level object's members go to `fields` (a repeated key: the last one).
    bool document(Value::Kind& kind, std::vector<std::pair<std::string, Value>>& fields) {
        if (t_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
        space();
        Value top;
        if (p_ < t_.size() && (t_[p_] == '{' || t_[p_] == '[')) {
            kind = t_[p_] == '{' ? Value::Kind::Object : Value::Kind::Array;
            if (!container(fields)) return false;
        } else {
            // A bare scalar is a valid document too. Its kind is reported so that parse can say
            // what it found instead of an object.
            if (!scalar(top)) return false;
            kind = top.kind;
        }
        space();
        // A NUL byte ends the text as its end would (a C string's end in the buffer), what follows it unread.
        return p_ == t_.size() || t_[p_] == '\0';
    }

  private:
    void space() {
        while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r'))
            ++p_;
    }
    bool take(char c) {
        // On a mismatch the cursor stays put, which lets callers try one character after another.
        if (p_ >= t_.size() || t_[p_] != c) return false;
        ++p_;
        return true;
    }

    // At '{' or '['.
    bool container(std::vector<std::pair<std::string, Value>>& fields) {
        // Holds the opening brackets not yet closed. The loop ends when the outermost one is
        // popped, with the cursor just past its closer.
        std::vector<char> open{t_[p_++]};
        const bool record = open[0] == '{';
        // after_value means a comma or closer must come next; first means the container has just
        // opened and may close empty. After a comma neither is set, so in [1,] the bracket is
        // tried as a value and refused.
        bool first = true, after_value = false;
        std::string key;
        Value v;
        while (!open.empty()) {
            space();
            if (p_ >= t_.size()) return false;
            const char closer = open.back() == '{' ? '}' : ']';
            if (after_value) {
                // Popping leaves after_value set, since a closed container is itself a finished
                // value of its parent.
                if (take(','))
                    after_value = false;
                else if (take(closer))
                    open.pop_back();
                else
                    return false;
                continue;
            }
            if (first && take(closer)) {
                open.pop_back();
                first = false;
                after_value = true;
                continue;
            }
            first = false;
            if (open.back() == '{') {
                if (!string(key)) return false;
                space();
                if (!take(':')) return false;
                space();
            }
            // Worked out before the push below changes the depth. In {"a":[1]} the array is a
            // member at depth 1, while the 1 inside it is read at depth 2 and dropped. Elements of
            // a top-level array are never members.
            const bool member = record && open.size() == 1;
            if (p_ < t_.size() && (t_[p_] == '{' || t_[p_] == '[')) {
                // Only the kind of a nested container is recorded. Its contents are checked by the
                // following turns of the loop.
                v = Value{};
                v.kind = t_[p_] == '{' ? Value::Kind::Object : Value::Kind::Array;
                open.push_back(t_[p_++]);
                first = true;
            } else {
                if (!scalar(v)) return false;
                after_value = true;
            }
            // The key is copied because the buffer is reused. The moved-from v is reset before its
            // next use, here or in scalar().
            if (member) fields.emplace_back(key, std::move(v));
        }
        return true;
    }

    bool scalar(Value& v) {
        // Clears what the previous value left behind; the "false" branch relies on this, as it
        // sets only the kind.
        v = Value{};
        if (p_ >= t_.size()) return false;
        const char c = t_[p_];
        if (c == '"') {
            v.kind = Value::Kind::String;
            return string(v.text);
        }
        if (c == '-' || is_digit(c)) return number(v);
        if (literal("true")) {
            v.kind = Value::Kind::Boolean;
            v.boolean = true;
        } else if (literal("false")) {
            v.kind = Value::Kind::Boolean;
        } else if (!literal("null")) {
            return false;
        }
        return true;
    }

    bool literal(std::string_view word) {
        // Nothing is checked after the word: "truex" matches here, and the caller then refuses the
        // x where it expects a separator or the end.
        if (t_.substr(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    // Whole numbers in 64 bits stay whole (unsigned unless negative); others, and whole ones too large, are
    // doubles.
    bool number(Value& v) {
        const std::size_t start = p_;
        const bool negative = take('-');
        // A leading zero ends the integer part, so "01" reads as 0 and the leftover 1 is refused
        // by the caller. A lone minus fails here.
        if (!take('0') && !digits()) return false;
        bool whole = true;
        if (take('.')) {
            whole = false;
            if (!digits()) return false;
        }
        if (take('e') || take('E')) {
            whole = false;
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        const char* b = t_.data() + start;
        const char* e = t_.data() + p_;
        if (whole) {
            // from_chars reports overflow instead of wrapping: 18446744073709551615 stays
            // unsigned, while 18446744073709551616 falls through to the double below.
            auto r = negative ? std::from_chars(b, e, v.s) : std::from_chars(b, e, v.u);
            if (r.ec == std::errc() && r.ptr == e) {
                v.kind = negative ? Value::Kind::Signed : Value::Kind::Unsigned;
                return true;
            }
        }
        v.kind = Value::Kind::Float;
        // strtod needs a terminated string, which a slice of the view is not, hence the copy.
        v.d = std::strtod(std::string(b, e).c_str(), nullptr);
        return std::isfinite(v.d); // a number too large for a double is refused, not read as infinity
    }

    // One or more.
    bool digits() {
        const std::size_t from = p_;
        while (p_ < t_.size() && is_digit(t_[p_]))
            ++p_;
        return p_ > from;
    }

    bool hex4(unsigned& out) {
        // The cursor never passes the end of the text, so the subtraction cannot wrap.
        if (t_.size() - p_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = t_[p_++];
            const int d = is_digit(c)              ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
            if (d < 0) return false;
            // Builds the value digit by digit from the left: "00e9" goes 0, 0, 14, then 14 * 16 +
            // 9 = 233.
            out = out * 16 + static_cast<unsigned>(d);
        }
        return true;
    }

    static void append_utf8(std::string& out, unsigned cp) {
        // Expects a code point that is no surrogate and at most U+10FFFF, which escape() ensures.
        // U+20AC takes the three-byte branch and becomes E2 82 AC.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool escape(std::string& out) {
        // Called with the cursor just past the backslash.
        if (p_ >= t_.size()) return false;
        const char e = t_[p_++];
        switch (e) {
        case '"':
        case '\\':
        case '/':
            out += e;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        unsigned cp = 0;
        // A low surrogate may only follow a high one, so one that comes first is refused.
        if (!hex4(cp) || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, cp);
        return true;
    }

    bool string(std::string& out) {
        out.clear();
        if (!take('"')) return false;
        while (p_ < t_.size()) {
            // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed
            // and be refused as control characters.
            const auto c = static_cast<unsigned char>(t_[p_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c == '\\') {
                if (!escape(out)) return false;
                continue;
            }
            out += static_cast<char>(c);
            if (c < 0x80) continue;
            // The continuation bytes each lead byte allows: no overlong forms, no surrogates, nothing past
            // U+10FFFF.
            int more = 3;
            unsigned char lo = 0x80, hi = 0xBF;
            if (c >= 0xC2 && c <= 0xDF)
                more = 1;
            else if (c >= 0xE0 && c <= 0xEF)
                more = 2;
            else if (c < 0xF0 || c > 0xF4)
                return false;
            // These four lead bytes narrow the range of the first continuation byte only; the loop
            // header restores 80 to BF for the rest. So E0 80 80 is refused, as 80 lies below A0.
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
            for (int i = 0; i < more; ++i, lo = 0x80, hi = 0xBF) {
                if (p_ >= t_.size()) return false;
                const auto d = static_cast<unsigned char>(t_[p_++]);
                if (d < lo || d > hi) return false;
                out += static_cast<char>(d);
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    std::string_view t_;
    std::size_t p_ = 0;
};

} // namespace

// Members stay in document order, repeated keys included; find() settles which one counts.
struct JsonRecord::Impl {
    std::vector<std::pair<std::string, Value>> fields;

    const Value* find(std::string_view key) const {
        // Searching from the back makes the last of repeated keys win, even when it is null:
        // {"a":1,"a":null} reads as if "a" were absent.
        for (auto it = fields.rbegin(); it != fields.rend(); ++it)
            if (it->first == key) return it->second.kind == Value::Kind::Null ? nullptr : &it->second;
        return nullptr;
    }
};

JsonRecord::JsonRecord(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The move operations and destructor are defined here because unique_ptr needs the complete Impl
// to delete it. A moved-from record holds a null impl_, which has() and read() dereference
// unchecked, so it may only be assigned to or destroyed.
JsonRecord::JsonRecord(JsonRecord&&) noexcept = default;
JsonRecord& JsonRecord::operator=(JsonRecord&&) noexcept = default;
JsonRecord::~JsonRecord() = default;

std::optional<JsonRecord> JsonRecord::parse(std::string_view text, std::string* error) {
    auto impl = std::make_unique<Impl>();
    Value::Kind kind = Value::Kind::Null;
    // Members gathered before a syntax error are thrown away with impl, so a caller never sees
    // half a record.
    if (!Reader(text).document(kind, impl->fields)) {
        if (error) *error = "not valid JSON";
        return std::nullopt;
    }
    if (kind != Value::Kind::Object) {
        if (error) *error = std::string("a JSON ") + type_name(kind) + ", not an object";
        return std::nullopt;
    }
    return JsonRecord(std::move(impl));
}

namespace {

void wrong_type(std::string_view key, const Value& v, const char* wanted) {
    // Logs the key and the kinds but not the value itself.
    Log::warning("JSON record: \"" + std::string(key) + "\" holds a " + type_name(v.kind) + ", not " +
                 wanted + "; the field keeps its default");
}

} // namespace

bool JsonRecord::has(std::string_view key) const {
    // Unlike find(), this counts a key whose value is null, so has() can be true while read()
    // leaves the field alone.
    for (const auto& f : impl_->fields)
        if (f.first == key) return true;
    return false;
}

void JsonRecord::read(std::string_view key, std::int32_t& field) const {
    const Value* v = impl_->find(key);
    if (!v) return;
    if (v->kind == Value::Kind::Unsigned || v->kind == Value::Kind::Signed) {
        // Unsigned and signed both arrive here; compare in the wider type.
        if (v->kind == Value::Kind::Unsigned) {
            // The limit is widened to unsigned 64 bits so that both sides compare in one type:
            // 2147483647 is stored, 2147483648 goes on to the warning.
            if (v->u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                field = static_cast<std::int32_t>(v->u);
                return;
            }
        } else if (v->s >= std::numeric_limits<std::int32_t>::min() &&
                   v->s <= std::numeric_limits<std::int32_t>::max()) {
            field = static_cast<std::int32_t>(v->s);
            return;
        }
        Log::warning("JSON record: \"" + std::string(key) +
                     "\" is out of range for a 32-bit integer; the field keeps its default");
        return;
    }
    // Numbers written with a fraction or exponent land here too, even 1.0 or 1e3, because the
    // reader keeps them as Float.
    wrong_type(key, *v, "a whole number");
}

void JsonRecord::read(std::string_view key, bool& field) const {
    const Value* v = impl_->find(key);
    if (!v) return;
    if (v->kind == Value::Kind::Boolean)
        field = v->boolean;
    else
        wrong_type(key, *v, "true or false");
}

void JsonRecord::read(std::string_view key, double& field) const {
    const Value* v = impl_->find(key);
    if (!v) return;
    switch (v->kind) {
    case Value::Kind::Unsigned:
        // Whole numbers are accepted for a double field, but beyond 2^53 they may be rounded.
        field = static_cast<double>(v->u);
        break;
    case Value::Kind::Signed:
        field = static_cast<double>(v->s);
        break;
    case Value::Kind::Float:
        field = v->d;
        break;
    default:
        wrong_type(key, *v, "a number");
    }
}

void JsonRecord::read(std::string_view key, float& field) const {
    // Starts from the field's current value, so when the double overload assigns nothing, the same
    // value is written back.
    double d = field;
    read(key, d);
    field = static_cast<float>(d);
}

void JsonRecord::read(std::string_view key, std::string& field) const {
    const Value* v = impl_->find(key);
    if (!v) return;
    if (v->kind == Value::Kind::String)
        field = v->text;
    else
        wrong_type(key, *v, "a string");
}

} // namespace engine
