// How many threads this process has now (Linux): tests check that a service starts or leaves none behind.
#pragma once

#include <dirent.h>

namespace sdk_test {

inline int thread_count() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

} // namespace sdk_test
