#pragma once

#include <QThread>
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace sorvan::bench {

// The threads a baseline gets when our side uses the whole thread pool: one per core, as many as the
// pool has.
inline int coreThreads() {
    return std::max(1, QThread::idealThreadCount());
}

// Runs `work(band, first, end)` over the rows [0, rows) cut into one band per core (at most), each band
// on a thread of its own (std::thread, started for the call), as a program spreading a plain loop over
// the machine's cores does. `step` keeps each band's first row a multiple of it (a JPEG's MCU rows).
inline void inBands(int rows, const std::function<void(int, int, int)>& work, int step = 1) {
    const int bands = std::min(coreThreads(), std::max(1, rows / step));
    const auto first = [&](int k) { return k == bands ? rows : rows / step * k / bands * step; };
    std::vector<std::thread> threads;
    for (int k = 1; k < bands; ++k)
        threads.emplace_back(work, k, first(k), first(k + 1));
    work(0, 0, first(1));
    for (auto& t : threads)
        t.join();
}

} // namespace sorvan::bench
