// Calendar days, the day's board and the streak.
#include "game/rules/daily.h"

#include <algorithm>
#include <cstdint>

#include "game/rules/level_rules.h"

namespace game::board {

namespace {
// Handles dates as one running day count, so that weekday, board and streak are plain integer
// arithmetic. Text is parsed to a Date, day_number makes it a count and date_of_day turns it back.
// Nothing here reads a clock: callers pass the day in.
bool digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
// Expects digits only, which parse_date checks first; its longest field has four, so the int
// cannot overflow.
int number(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}
std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Unsigned arithmetic wraps the same way everywhere, so a day hashes alike on every device.
// Changing a constant changes the daily boards.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}
// The first band of the week (Monday's): the band of levels 6 to 10.
constexpr int k_monday_band = 1;
constexpr std::uint64_t k_daily_seeds = 1'000'000;
} // namespace

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int k_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : k_days[month - 1];
}

std::optional<Date> parse_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
    if (!digits(y) || !digits(m) || !digits(d)) return std::nullopt;
    const Date date{number(y), number(m), number(d)};
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > days_in_month(date.year, date.month))
        return std::nullopt;
    return date;
}

std::string format_date(const Date& date) {
    std::string y = std::to_string(date.year);
    while (y.size() < 4) y.insert(y.begin(), '0');
    return y + "-" + two(date.month) + "-" + two(date.day);
}

// Days from the civil date: the year taken from March, so the leap day ends it.
int day_number(const Date& date) {
    const int y = date.year - (date.month <= 2 ? 1 : 0);
    // Division truncates towards zero, so negative years are shifted first to round down: -1 gives
    // era -1 and year 399 within it.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (date.month + 9) % 12;
    // With March as month 0, the fraction gives the days before each month: April is 1, and 155 /
    // 5 is 31.
    const int doy = (153 * mp + 2) / 5 + date.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date date_of_day(int day) {
    const int z = day + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    // Leap days are taken out before dividing by 365. The last term matters only on an era's final
    // day, 146096, which would otherwise land in year 400 instead of 399.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// Adding 7 keeps the remainder positive before 1970: day -1 gives 9 % 7, which is 2, Wednesday.
int weekday(int day) {
    // 1970-01-01 was a Thursday (3 counting from Monday).
    return ((day % 7) + 7 + 3) % 7;
}

BoardCode daily_board(int day) {
    const int band = std::min(k_monday_band + weekday(day), band_count() - 1);
    const int first = band_first_level(band);
    const int next = band_first_level(band + 1);
    // The width is at least 1, so the remainder below never divides by zero.
    const int width = next > first ? next - first : 1;
    const std::uint64_t h = mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(day)));
    return {first + static_cast<int>(h % static_cast<std::uint64_t>(width)), mix(h) % k_daily_seeds};
}

Streak after_finish(Streak streak, int day) {
    // With last_day 10 and current 3, day 9 or 10 changes nothing, day 11 gives 4 and day 12 gives
    // 1.
    if (streak.current > 0 && day <= streak.last_day) return streak;
    streak.current = streak.current > 0 && day == streak.last_day + 1 ? streak.current + 1 : 1;
    streak.last_day = day;
    streak.longest = std::max(streak.longest, streak.current);
    return streak;
}

int streak_on(const Streak& streak, int today) {
    if (streak.current <= 0) return 0;
    return today == streak.last_day || today == streak.last_day + 1 ? streak.current : 0;
}

std::string share_line(const Date& date, int moves, int fewest, int hints, int streak) {
    const std::string dot = " \u00b7 ";
    std::string line = "Snack Stack" + dot + format_date(date) + dot + std::to_string(moves) + (moves == 1 ? " move" : " moves") +
                       " (best " + std::to_string(fewest) + ")" + dot;
    line += hints == 0 ? "no hints" : std::to_string(hints) + (hints == 1 ? " hint" : " hints");
    line += dot + std::to_string(streak) + (streak == 1 ? " day" : " days") + " in a row";
    return line;
}

} // namespace game::board
