#pragma once

#include <chrono>

#ifndef PAVRELLE_WAIT_SCALE
#define PAVRELLE_WAIT_SCALE 1
#endif

// A point in real time by which a desktop test's wait must have succeeded. The sanitizer
// builds run the program several times slower, and wait that many times longer.
class Deadline {
public:
    static constexpr double scale = PAVRELLE_WAIT_SCALE;

    explicit Deadline(double seconds)
        : end_(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(seconds * scale)))
    {
    }
    bool passed() const { return std::chrono::steady_clock::now() >= end_; }
    std::chrono::steady_clock::time_point end() const { return end_; }
    // Milliseconds left, at least 0, for poll().
    int remainingMs() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
        return left.count() > 0 ? int(left.count()) : 0;
    }

private:
    std::chrono::steady_clock::time_point end_;
};
