// A stable merge sort, one small body per element type: std::stable_sort cost the browser's wasm ~3.4 KB per
// call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

// The order std::stable_sort gives (equal elements keep their order); `less` is a plain function so that
// every ordering of one element type shares one copy of the code.
template <class T> void stable_sort(T* first, T* last, bool (*less)(const T&, const T&)) {
    const std::size_t n = static_cast<std::size_t>(last - first);
    if (n < 2) return;
    std::vector<T> buffer(first, last);
    T* from = first;
    T* to = buffer.data();
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            // The right run's element goes first only when strictly less: that keeps equal elements in order.
            while (i < mid && j < hi)
                to[k++] = less(from[j], from[i]) ? from[j++] : from[i++];
            while (i < mid)
                to[k++] = from[i++];
            while (j < hi)
                to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    if (from != first) std::copy(from, from + n, first);
}

template <class T> void stable_sort(std::vector<T>& v, bool (*less)(const T&, const T&)) {
    stable_sort(v.data(), v.data() + v.size(), less);
}

} // namespace engine
