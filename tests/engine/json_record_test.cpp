// The record reader against a general JSON library: the same documents taken and refused, the same values
// read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/json_record.h"
#include "engine/log.h"

namespace {

// The defaults differ from the zero values, so a field left unread can be told from one read as 0,
// false or empty. Both readers start from them, and a field that is missing or of the wrong type
// must keep its default.
struct Read {
    std::int32_t n = 7;
    bool flag = true;
    std::string text = "default";
    double x = 1.5;
    bool operator==(const Read&) const = default;
};

Read read_all(const engine::JsonRecord& r) {
    Read got;
    r.read("n", got.n);
    r.read("flag", got.flag);
    r.read("text", got.text);
    r.read("x", got.x);
    return got;
}

// What the library makes of the same fields, by the rules the reader documents.
Read read_all(const nlohmann::json& j) {
    Read got;
    // A null counts as a missing key: with "text": null the text stays "default". The pointer
    // leads into j, so it is good only while j lives.
    auto at = [&](const char* k) -> const nlohmann::json* {
        auto it = j.find(k);
        return it == j.end() || it->is_null() ? nullptr : &*it;
    };
    // Only a number written as an integer counts: 1e2 is a whole number but is parsed as floating
    // point, so n keeps its 7.
    if (auto* v = at("n"); v && v->is_number_integer()) {
        // The library stores large positive integers as unsigned. Read as signed,
        // 18446744073709551615 would turn into -1 and pass the range check, so it is compared
        // unsigned first.
        if (v->is_number_unsigned()
                ? v->get<std::uint64_t>() <= 2147483647u
                : v->get<std::int64_t>() >= -2147483648LL && v->get<std::int64_t>() <= 2147483647)
            got.n = static_cast<std::int32_t>(v->get<std::int64_t>());
    }
    if (auto* v = at("flag"); v && v->is_boolean()) got.flag = v->get<bool>();
    if (auto* v = at("text"); v && v->is_string()) got.text = v->get<std::string>();
    // Integers are accepted here too, so 18446744073709551616, too big for any integer type, still
    // gives x a value while n keeps its default.
    if (auto* v = at("x"); v && v->is_number()) got.x = v->get<double>();
    return got;
}

TEST(JsonRecord, TakesAndReadsWhatAGeneralLibraryDoes) {
    // Documents with a zero byte are built with an explicit length, because a string made from a
    // plain literal ends at the first zero.
    const std::vector<std::string> docs = {
        "{}",
        " \t\r\n{ } \n",
        "\xEF\xBB\xBF{\"n\": 1}",
        "\xEF\xBB{}",
        "\xEF{}",
        "{\"n\":1,\"n\":2}",
        R"({"n": 3, "flag": false, "text": "hi", "x": 2.25})",
        R"({"n": -0, "x": -0.0})",
        R"({"n": 18446744073709551615})",
        R"({"n": 18446744073709551616, "x": 18446744073709551616})",
        R"({"n": -9223372036854775808})",
        R"({"n": -9223372036854775809, "x": -9223372036854775809})",
        R"({"x": 1e400})",
        R"({"x": 1E-2, "n": 1e2})",
        R"({"x": 0.5e+1})",
        R"({"x": 01})",
        R"({"x": 1.})",
        R"({"x": .5})",
        R"({"x": -})",
        R"({"x": +1})",
        R"({"x": 1e})",
        R"({"x": 0x10})",
        R"({"x": NaN})",
        R"({"text": "a\"b\\c\/d\b\f\n\r\t"})",
        R"({"text": "\u00e9\u20AC\ud83d\ude00"})",
        R"({"text": "\ud83d"})",
        R"({"text": "\ude00"})",
        R"({"text": "\ud83d\u0041"})",
        R"({"text": "\x"})",
        R"({"text": "\u12"})",
        "{\"text\": \"tab\there\"}",
        "{\"text\": \"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"}",
        "{\"text\": \"\xC0\xAF\"}",
        "{\"text\": \"\xE0\x80\xAF\"}",
        "{\"text\": \"\xED\xA0\x80\"}",
        "{\"text\": \"\xF4\x90\x80\x80\"}",
        "{\"text\": \"\xF8\x88\x80\x80\x80\"}",
        "{\"text\": \"\xC3\"}",
        "{\"text\": \"\x80\"}",
        R"({"flag": true, "text": null, "n": [1, {"a": [2, {}]}], "x": {"y": [[], {}]}})",
        R"({"a": [1, 2,]})",
        R"({"a": {"b": 1,}})",
        R"({"a": [1 2]})",
        R"({"a": {"b" 1}})",
        R"({"a": {1: 2}})",
        R"({"a": ]})",
        R"({"a": [}})",
        R"({"a": tru})",
        R"({"a": nulll})",
        R"({"a": true false})",
        "{\"a\": 1",
        "{} {}",
        "{\"a\":1}}",
        "",
        "   ",
        "[1]",
        "\"text\"",
        "3",
        "null",
        "true",
        "[]",
        "{\"a\": \"x\0\"}",
        std::string("{\"a\": 1}\0", 9),
        std::string("{\"a\": 1} \0 junk", 14),
        std::string("{\"a\": \0}", 9),
        R"({'a': 1})",
        R"({"a": 1} // note)",
    };
    for (const std::string& doc : docs) {
        SCOPED_TRACE(doc);
        // With exceptions off, malformed text gives a discarded value, so refusals can be compared
        // like any other result.
        nlohmann::json j = nlohmann::json::parse(doc.begin(), doc.end(), nullptr, /*allow_exceptions=*/false);
        std::string error;
        engine::LogCapture log;
        auto r = engine::JsonRecord::parse(doc, &error);
        // This has to be an assertion that ends the test, since the code below dereferences r
        // whenever the library accepted the document.
        ASSERT_EQ(r.has_value(), !j.is_discarded() && j.is_object());
        if (!r) {
            // There are two reasons for a refusal: broken text, and sound JSON of another type.
            // "[1]" must report "a JSON array, not an object".
            EXPECT_EQ(error, j.is_discarded() ? std::string("not valid JSON")
                                              : std::string("a JSON ") + j.type_name() + ", not an object");
            continue;
        }
        EXPECT_EQ(read_all(*r), read_all(j));
        // Presence is not the same as having a value: for "text": null the key is there, though
        // reading it leaves the default.
        for (const char* key : {"n", "flag", "text", "x", "a"})
            EXPECT_EQ(r->has(key), j.contains(key)) << key;
    }
}

// A parser that called itself for each level would run out of stack at a million of them.
TEST(JsonRecord, DeepNestingIsFollowedWithoutRecursion) {
    const std::size_t depth = 1000000;
    // The field n comes after the nested array, so reading it proves that the parser found its way
    // back to the top level.
    const std::string deep = "{\"a\": " + std::string(depth, '[') + std::string(depth, ']') + ", \"n\": 5}";
    auto r = engine::JsonRecord::parse(deep);
    ASSERT_TRUE(r);
    std::int32_t n = 0;
    r->read("n", n);
    EXPECT_EQ(n, 5);
    // Here the arrays are never closed and a brace follows, so the depth must be tracked and not
    // just skipped over.
    EXPECT_FALSE(engine::JsonRecord::parse("{\"a\": " + std::string(depth, '[') + "}"));
}

} // namespace
