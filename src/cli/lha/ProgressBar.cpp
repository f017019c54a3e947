/*
 * Redraws one terminal line in place: an update returns to the line's start, writes the bar, the
 * percentage and a shortened name, and erases the rest of the older text. shown_ records whether a
 * bar is on the screen, so clear(), which the destructor also calls, writes nothing when there is
 * none.
 */
#include "ProgressBar.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace kiri::cli {

namespace {

int terminalWidth(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) {
        return size.ws_col;
    }
    return 80;
}

// Cuts a UTF-8 name to at most `cells` terminal cells, counting a character
// from U+1100 on as two (Japanese text), never inside a character.
std::string fitName(const std::string& name, int cells) {
    std::string result;
    int used = 0;
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char lead = static_cast<unsigned char>(name[i]);
        // The lead byte gives the length: 0xE3 starts three bytes and takes two cells, so with 3
        // cells only the first of two such characters is kept.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const int width = lead < 0xE1 ? 1 : 2;
        if (used + width > cells || i + length > name.size()) {
            break;
        }
        result.append(name, i, length);
        used += width;
        i += length;
    }
    return result;
}

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // A short write goes on where it stopped; an error drops the rest.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

ProgressBar::ProgressBar(int fd) : fd_(fd), start_(std::chrono::steady_clock::now()) {
}

ProgressBar::~ProgressBar() {
    clear();
}

void ProgressBar::update(std::uint64_t done, std::uint64_t total, const std::string& name) {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (now - start_ < seconds(1) || now - lastDraw_ < milliseconds(100)) {
        return;
    }
    lastDraw_ = now;
    // An empty total counts as complete, which avoids dividing by zero. One of three gives 33
    // percent and 30 * 33 / 100 = 9 marks.
    const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    const int width = terminalWidth(fd_);
    const int barWidth = 30;
    const int filled = barWidth * percent / 100;
    std::string line = "\r[" + std::string(filled, '#') + std::string(barWidth - filled, ' ') +
                       "] " + std::to_string(percent) + "% ";
    // The spare cell keeps the line from wrapping, which "\r" could not undo.
    line += fitName(name, width - static_cast<int>(line.size()) - 1);
    line += "\x1b[K";
    writeAll(fd_, line);
    shown_ = true;
}

void ProgressBar::clear() {
    if (shown_) {
        writeAll(fd_, "\r\x1b[K");
        shown_ = false;
    }
}

} // namespace kiri::cli
