// The records under a few integer keys of the checksummed preference record.
#include "game/state/records.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "engine/prefs.h"
#include "engine/settings.h"

namespace game::records {

namespace {
// Stored values come from outside: each count is read into what a player could have reached.
constexpr int k_max_count = 1'000'000;
// A stored -5 reads as 0 and 2,000,000 as 1,000,000, so adding one to a count cannot overflow.
int read(const engine::PrefStore& prefs, const std::string& key) { return std::clamp(prefs.get_int(key), 0, k_max_count); }

std::string best_key(int level) { return "Record_Best" + std::to_string(level); }
std::string clean_key(int level) { return "Record_Clean" + std::to_string(level); }
std::string fewest_key(int level) { return "Record_Fewest" + std::to_string(level); }
// The day number ends the key, so each day has its own result: "Moves" on day 20000 is
// "Daily_Moves20000".
std::string day_key(const char* what, int day) { return std::string("Daily_") + what + std::to_string(day); }
constexpr const char* k_finished = "Levels_Finished";
constexpr const char* k_in_fewest = "Levels_Fewest";
constexpr const char* k_hints = "Hints_Used";
constexpr const char* k_streak_last = "Daily_Last";
constexpr const char* k_streak = "Daily_Streak";
constexpr const char* k_longest = "Daily_Longest";

// The smaller of a stored best and a new one, 0 standing for none.
int better(int stored, int moves) { return stored == 0 ? moves : std::min(stored, moves); }
} // namespace

LevelRecord level_record(const engine::PrefStore& prefs, int level) {
    LevelRecord r;
    r.best = read(prefs, best_key(level));
    r.best_without_hints = read(prefs, clean_key(level));
    // The flag counts only beside a best; alone in a damaged store it is ignored.
    r.in_fewest = r.best > 0 && prefs.get_int(fewest_key(level)) == 1;
    return r;
}

void record_finish(engine::PrefStore& prefs, int level, int moves, int fewest, int hints) {
    // 0 stands for "not finished", so a finish in 0 moves could not be told from none.
    if (level < 0 || moves <= 0) return;
    // Read before the writes below: once the new best is stored, a first finish would no longer
    // look like one and the total would miss it.
    const LevelRecord before = level_record(prefs, level);
    prefs.set_int(best_key(level), better(before.best, moves));
    // A finish in 9 with a hint after a 12 without gives best 9 and leaves this one at 12.
    if (hints == 0) prefs.set_int(clean_key(level), better(before.best_without_hints, moves));
    if (!before.finished()) prefs.set_int(k_finished, read(prefs, k_finished) + 1);
    // The flag lets a level add to this total once, however often its fewest is reached again.
    if (moves <= fewest && !before.in_fewest) {
        prefs.set_int(fewest_key(level), 1);
        prefs.set_int(k_in_fewest, read(prefs, k_in_fewest) + 1);
    }
}

Totals totals(const engine::PrefStore& prefs) {
    return {read(prefs, k_finished), read(prefs, k_in_fewest), read(prefs, k_hints)};
}

void note_hint(engine::PrefStore& prefs) { prefs.set_int(k_hints, std::min(read(prefs, k_hints) + 1, k_max_count)); }

int today() {
    if (const auto set = board::parse_date(engine::Settings::global().get("today"))) return board::day_number(*set);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0.
    return board::day_number({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

std::optional<DayResult> day_result(const engine::PrefStore& prefs, int day) {
    const int moves = read(prefs, day_key("Moves", day));
    if (moves == 0) return std::nullopt;
    return DayResult{moves, read(prefs, day_key("Best", day)), read(prefs, day_key("Hints", day))};
}

board::Streak streak(const engine::PrefStore& prefs) {
    board::Streak s;
    s.last_day = prefs.get_int(k_streak_last);
    s.current = read(prefs, k_streak);
    // A stored longest of 3 beside a current streak of 5 reads as 5.
    s.longest = std::max(read(prefs, k_longest), s.current);
    return s;
}

board::Streak record_daily(engine::PrefStore& prefs, int day, int moves, int fewest, int hints) {
    const auto before = day_result(prefs, day);
    // Strictly fewer moves replace the result, and the three values change together, so the hints
    // belong to the finish shown: after 8 moves with 2 hints, 8 with none changes nothing.
    if (!before || moves < before->moves) {
        prefs.set_int(day_key("Moves", day), moves);
        prefs.set_int(day_key("Best", day), fewest);
        prefs.set_int(day_key("Hints", day), hints);
    }
    // The streak is worked out on every finish, also one that leaves the day's result as it was.
    const board::Streak s = board::after_finish(streak(prefs), day);
    prefs.set_int(k_streak_last, s.last_day);
    prefs.set_int(k_streak, s.current);
    prefs.set_int(k_longest, s.longest);
    return s;
}

} // namespace game::records
