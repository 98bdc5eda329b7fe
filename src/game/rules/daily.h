// Today's board: one board a day, the same for every player on that date, and the streak of days in a row.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/rules/board_code.h"

namespace game::board {

// A calendar date (the proleptic Gregorian calendar), as the player's device shows it.
struct Date {
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to the month's length
    bool operator==(const Date&) const = default;
};

// "YYYY-MM-DD", four digits, two and two; none for anything else or a day the month does not have.
std::optional<Date> parse_date(std::string_view text);
std::string format_date(const Date& date);
bool is_leap_year(int year);
int days_in_month(int year, int month);
// Days since 1970-01-01 (negative before it), and back: consecutive days have consecutive numbers.
int day_number(const Date& date);
Date date_of_day(int day);
// 0 for Monday up to 6 for Sunday.
int weekday(int day);

// The board of a day. The rule: the weekday picks a difficulty band, easiest on Monday and hardest on Sunday
// (Monday the band of levels 6 to 10, then one band further each day, Sunday the band of levels 81 to 100);
// a mix of the day's number then picks the level inside the band and the seed (below 1,000,000, as a fresh
// board's). The same date gives the same board on every device.
BoardCode daily_board(int day);

// The days in a row on which today's board was finished.
struct Streak {
    int last_day = 0;   // the day last counted (meaningless while current is 0)
    int current = 0;    // days in a row up to last_day
    int longest = 0;
};
// Today's board finished on `day`: the same day again counts once, the next day adds one, and after a missed
// day the streak starts again at 1. A day before the last one counted (a clock set back) changes nothing.
Streak after_finish(Streak streak, int day);
// The streak as it stands on `today`: kept while its last day is today or yesterday, 0 once a day was missed.
int streak_on(const Streak& streak, int today);

// The line a player shares: "Snack Stack · 2027-01-03 · 7 moves (best 6) · no hints · 3 days in a row".
std::string share_line(const Date& date, int moves, int fewest, int hints, int streak);

} // namespace game::board
