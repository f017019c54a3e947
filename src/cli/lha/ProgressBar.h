#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kiri::cli {

// A one-line progress bar on a terminal (standard error). It shows only once
// a run has lasted more than a second, so quick commands print nothing, and
// redraws at most ten times a second.
class ProgressBar {
public:
    explicit ProgressBar(int fd);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::uint64_t done, std::uint64_t total, const std::string& name);
    // Removes the bar, before other text goes to the terminal.
    void clear();

private:
    int fd_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_{};
    bool shown_ = false;
};

} // namespace kiri::cli
