// Milliseconds since construction, from the performance counter.
#pragma once

#include <windows.h>

namespace vantrel::bench {

class Timer {
public:
    Timer() { QueryPerformanceCounter(&start_); }
    double ms() const {
        LARGE_INTEGER now, freq;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&freq);
        return 1000.0 * static_cast<double>(now.QuadPart - start_.QuadPart) /
               static_cast<double>(freq.QuadPart);
    }

private:
    LARGE_INTEGER start_;
};

}  // namespace vantrel::bench
