// The engine's stable sort: the same order as std::stable_sort, ties kept, on whole vectors and sub-ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "engine/stable_sort.h"

namespace {

using Item = std::pair<int, int>; // key, then the place it started at: ties show whether order was kept

bool by_key(const Item& a, const Item& b) { return a.first < b.first; }
bool by_key_descending(const Item& a, const Item& b) { return a.first > b.first; }

TEST(StableSort, MatchesTheStandardSortOnEverySizeAndTieDensity) {
    std::mt19937 rng(7);
    for (bool (*less)(const Item&, const Item&) : {by_key, by_key_descending})
        for (int keys : {1, 2, 5, 1000})
            for (int n = 0; n <= 70; ++n) {
                std::vector<Item> v;
                for (int i = 0; i < n; ++i)
                    v.push_back({static_cast<int>(rng() % static_cast<unsigned>(keys)), i});
                std::vector<Item> want = v;
                std::stable_sort(want.begin(), want.end(), less);
                engine::stable_sort<Item>(v, less);
                ASSERT_EQ(v, want) << "n=" << n << " keys=" << keys;
            }
}

TEST(StableSort, SortsOnlyTheRangeGiven) {
    std::vector<Item> v{{9, 0}, {3, 1}, {1, 2}, {3, 3}, {2, 4}, {0, 5}};
    engine::stable_sort<Item>(v.data() + 1, v.data() + 5, by_key);
    EXPECT_EQ(v, (std::vector<Item>{{9, 0}, {1, 2}, {2, 4}, {3, 1}, {3, 3}, {0, 5}}));
}

} // namespace
