// What may be opened: web links to a host name and the store app's details link, nothing smuggled past either.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/url.h"
#include "platform/headless/headless_app.h"

TEST(Url, OnlyWebLinksToAHostAndTheStoreDetailsLinkPass) {
    struct Case {
        const char* url;
        bool ok;
    };
    // The accepted rows include uppercase schemes, a port, a query without a path, and escaped
    // characters in a store id. The refused rows sit close to them: %26 passes inside an id but a
    // raw & starts a second parameter, "%2" is an incomplete escape, a port may not be empty, have
    // six digits or contain a letter, and user info before the host is refused whatever the host.
    // Spaces, line breaks and bytes outside ASCII must arrive escaped.
    for (Case c : {Case{"https://store.example.com/store/apps/details?id=a.b", true},
                   Case{"http://example.org", true},
                   Case{"HTTPS://Example.org/", true},
                   Case{"http://127.0.0.1:8765/feed.json", true},
                   Case{"https://example.org?q=1#top", true},
                   Case{"market://details?id=com.x%20y%26z", true},
                   Case{"MARKET://details?id=a.b", true},
                   Case{"market:///etc/passwd", false},
                   Case{"market://details?id=", false},
                   Case{"market://details?id=a&referrer=evil", false},
                   Case{"market://details?id=a/../b", false},
                   Case{"market://details?id=%zz", false},
                   Case{"market://details?id=a%2", false},
                   Case{"market://search?q=a", false},
                   Case{"market:details?id=a", false},
                   Case{"https://evil.example@store.example.com/", false},
                   Case{"https:///etc/passwd", false},
                   Case{"https://-bad.example/", false},
                   Case{"https://example.org:/", false},
                   Case{"https://example.org:123456/", false},
                   Case{"https://example.org:80x/", false},
                   Case{"file:///etc/passwd", false},
                   Case{"javascript:alert(1)", false},
                   Case{"https:example.org", false},
                   Case{"ftp://example.org", false},
                   Case{"", false},
                   Case{"https://example.org/\nrm", false},
                   Case{"https://example.org/a b", false},
                   Case{"https://example.org/\xC3\xA9", false},
                   Case{"-https://x", false}})
        EXPECT_EQ(engine::url_allowed(c.url), c.ok) << c.url;
}

TEST(Url, HostNamesAreLabelsOfLettersDigitsAndInnerHyphens) {
    for (const char* ok : {"store.example.com", "localhost", "a-b.c", "127.0.0.1", "x1.y2"})
        EXPECT_TRUE(engine::is_host_name(ok)) << ok;
    // One character more than the 63 that DNS allows in a label.
    const std::string long_label(64, 'a');
    // The function takes the bare host, so a port, user info or path makes the name invalid. Empty
    // labels are refused at the start, in the middle and at the end.
    for (std::string bad : {std::string(""), std::string("evil.example/x?"), std::string("a..b"), std::string(".a"),
                            std::string("a."), std::string("-a.b"), std::string("a-.b"), std::string("a:80"),
                            std::string("u@h"), std::string("h b"), long_label + ".com"})
        EXPECT_FALSE(engine::is_host_name(bad)) << bad;
}

// A refused URL reaches neither the platform nor the log as a line of its own.
TEST(Url, ARefusedUrlIsLoggedOnOneLineAndNotOpened) {
    // The app supplies the platform that records opened URLs. It is created before the log
    // capture, so its own start-up messages are not counted.
    platform::HeadlessApp app(engine::BuildTable{});
    engine::LogCapture log;
    // Logged as it stands, the text after the line break would look like a separate, genuine
    // warning.
    EXPECT_FALSE(engine::open_url("market:///etc/passwd\n[warning] forged"));
    EXPECT_TRUE(engine::open_url("market://details?id=a.b"));
    EXPECT_EQ(app.platform().take_opened_urls(), (std::vector<std::string>{"market://details?id=a.b"}));
    auto lines = log.texts();
    // One line for two calls: the refusal is logged and the accepted URL is not. Fatal, because
    // the first line is indexed below.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find('\n'), std::string::npos) << lines[0];
    // In the log the line break has become a backslash and the letter n.
    EXPECT_NE(lines[0].find("market:///etc/passwd\\n[warning] forged"), std::string::npos) << lines[0];
}
