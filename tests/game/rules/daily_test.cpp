// Today's board: calendar days, the board a date gives, the streak of days in a row and the line to share.
#include <gtest/gtest.h>

#include "game/rules/daily.h"
#include "game/rules/level_rules.h"

using namespace game::board;

namespace {
int day(const char* text) {
    const auto d = parse_date(text);
    EXPECT_TRUE(d) << text;
    return d ? day_number(*d) : 0;
}
} // namespace

TEST(Daily, DatesAreReadAndCountedAsTheCalendarCountsThem) {
    // Day numbers and weekdays as a calendar gives them (Monday 0).
    struct Case {
        const char* date;
        int number, weekday;
    } cases[] = {{"1970-01-01", 0, 3}, {"1969-12-31", -1, 2}, {"2000-03-01", 11017, 2}, {"2024-02-29", 19782, 3},
                 {"2027-01-03", 20821, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(day(c.date), c.number) << c.date;
        EXPECT_EQ(weekday(c.number), c.weekday) << c.date;
        EXPECT_EQ(format_date(date_of_day(c.number)), c.date);
    }
    // Every day of four centuries and a bit goes there and back, one after the other.
    for (int n = day("1899-12-25"); n < day("2301-01-05"); ++n) {
        const Date d = date_of_day(n);
        ASSERT_EQ(day_number(d), n);
        const Date next = d.day < days_in_month(d.year, d.month) ? Date{d.year, d.month, d.day + 1}
                          : d.month < 12                        ? Date{d.year, d.month + 1, 1}
                                                                : Date{d.year + 1, 1, 1};
        ASSERT_EQ(date_of_day(n + 1), next) << format_date(d);
    }
    for (const char* bad : {"2027-02-29", "2100-02-29", "2027-13-01", "2027-00-10", "2027-04-31", "2027-1-03", "27-01-03",
                            "2027-01-03 ", "2027/01/03", "", "2027-0a-03"})
        EXPECT_FALSE(parse_date(bad)) << bad;
    EXPECT_TRUE(parse_date("2000-02-29"));
    EXPECT_TRUE(parse_date("2024-02-29"));
}

TEST(Daily, TheDayGivesOneBoardEasierEarlyInTheWeek) {
    const int monday = day("2027-01-04");
    for (int w = 0; w < 7; ++w) {
        const BoardCode code = daily_board(monday + w);
        EXPECT_EQ(band_of(code.level), 1 + w) << "weekday " << w;
        EXPECT_EQ(daily_board(monday + w), code) << "the same date, the same board";
        EXPECT_LT(code.seed, 1'000'000u);
        EXPECT_EQ(band_of(daily_board(monday + w + 7).level), 1 + w) << "the next week's same weekday";
    }
    EXPECT_NE(daily_board(monday), daily_board(monday + 7)) << "another Monday, another board";
    // The board of a fixed date, as every device gives it.
    EXPECT_EQ(format_board_code(daily_board(day("2027-01-03"))), format_board_code(daily_board(20821)));
}

TEST(Daily, TheStreakCountsDaysInARowAsACalendarDoes) {
    struct Step {
        const char* date;
        int current, longest;
    };
    const Step steps[] = {
        {"2027-12-30", 1, 1}, {"2027-12-31", 2, 2}, {"2028-01-01", 3, 3}, // a year's end
        {"2028-01-01", 3, 3},                                            // the same day again counts once
        {"2028-01-31", 1, 3},                                            // a gap starts again
        {"2028-02-01", 2, 3},                                            // a month's end
        {"2028-02-28", 1, 3}, {"2028-02-29", 2, 3}, {"2028-03-01", 3, 3}, {"2028-03-02", 4, 4}, // the leap day
        {"2028-02-15", 4, 4},                                            // a day already past changes nothing
        {"2028-03-04", 1, 4},                                            // one day missed is enough
    };
    Streak s;
    for (const Step& step : steps) {
        s = after_finish(s, day(step.date));
        EXPECT_EQ(s.current, step.current) << step.date;
        EXPECT_EQ(s.longest, step.longest) << step.date;
    }
    // As it stands on a later day: kept through yesterday, gone once a day is missed.
    EXPECT_EQ(streak_on(s, day("2028-03-04")), 1);
    EXPECT_EQ(streak_on(s, day("2028-03-05")), 1);
    EXPECT_EQ(streak_on(s, day("2028-03-06")), 0);
    EXPECT_EQ(streak_on(Streak{}, day("2028-03-06")), 0);
    // A 2023 February has no leap day: the 28th to the 1st of March is one day.
    Streak feb = after_finish(after_finish(Streak{}, day("2023-02-28")), day("2023-03-01"));
    EXPECT_EQ(feb.current, 2);
}

TEST(Daily, TheShareLineSaysTheDayTheMovesTheHintsAndTheStreak) {
    const Date d{2027, 1, 3};
    EXPECT_EQ(share_line(d, 7, 6, 0, 3), "Snack Stack \u00b7 2027-01-03 \u00b7 7 moves (best 6) \u00b7 no hints \u00b7 3 days in a row");
    EXPECT_EQ(share_line(d, 6, 6, 1, 1), "Snack Stack \u00b7 2027-01-03 \u00b7 6 moves (best 6) \u00b7 1 hint \u00b7 1 day in a row");
    EXPECT_EQ(share_line(d, 9, 6, 2, 12), "Snack Stack \u00b7 2027-01-03 \u00b7 9 moves (best 6) \u00b7 2 hints \u00b7 12 days in a row");
}
