// Times a program's window on a real X server, from exec until the window
// on screen is the one it settles to, by polling screenshots:
//   window-probe settle IMAGE -- PROGRAM [ARGUMENTS...]
//     starts the program, waits until the screen has changed and then stayed
//     the same for two seconds, keeps that screen in IMAGE, ends the program;
//   window-probe time IMAGE -- PROGRAM [ARGUMENTS...]
//     starts the program and polls the rectangle where IMAGE differs from the
//     screen before the start until the screen there equals IMAGE; prints
//     "SECONDS PEAK_KIB" (from just before the exec; the program's peak
//     resident memory), then ends the program.
// The program is ended with SIGTERM and waited for. Uses DISPLAY; the
// screen is read with GetImage on the root window (Xvfb keeps every window's
// contents there).
// Exit status: 0 with a figure, 1 when the screen never matched, 2 for misuse.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A screen's pixels, 32 bits each, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

class Screen {
public:
    Screen() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~Screen() { xcb_disconnect(connection_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool ok() const { return xcb_connection_has_error(connection_) == 0 && root() != nullptr; }
    int width() const { return root()->width_in_pixels; }
    int height() const { return root()->height_in_pixels; }

    std::optional<Image> grab(const Rect& area) const {
        const xcb_get_image_cookie_t cookie = xcb_get_image(
            connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root()->root, static_cast<std::int16_t>(area.x),
            static_cast<std::int16_t>(area.y), static_cast<std::uint16_t>(area.width),
            static_cast<std::uint16_t>(area.height), UINT32_MAX);
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(connection_, cookie, nullptr), &std::free);
        if (!reply) {
            return std::nullopt;
        }
        const auto bytes = static_cast<std::size_t>(xcb_get_image_data_length(reply.get()));
        const std::size_t count = std::size_t(area.width) * std::size_t(area.height);
        if (bytes != count * 4) {
            return std::nullopt; // only 24/32-bit screens
        }
        Image image{area.width, area.height, std::vector<std::uint32_t>(count)};
        std::memcpy(image.pixels.data(), xcb_get_image_data(reply.get()), bytes);
        for (auto& pixel : image.pixels) {
            pixel &= 0xFFFFFF;
        }
        return image;
    }

    std::optional<Image> grabAll() const { return grab({0, 0, width(), height()}); }

private:
    const xcb_screen_t* root() const {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        return setup ? xcb_setup_roots_iterator(setup).data : nullptr;
    }

    xcb_connection_t* connection_;
};

bool writeImage(const std::string& path, const Image& image) {
    std::ofstream out(path, std::ios::binary);
    out << image.width << ' ' << image.height << '\n';
    out.write(reinterpret_cast<const char*>(image.pixels.data()),
              static_cast<std::streamsize>(image.pixels.size() * 4));
    return bool(out);
}

std::optional<Image> readImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Image image;
    in >> image.width >> image.height;
    in.get();
    if (!in || image.width <= 0 || image.height <= 0) {
        return std::nullopt;
    }
    image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
    in.read(reinterpret_cast<char*>(image.pixels.data()),
            static_cast<std::streamsize>(image.pixels.size() * 4));
    if (!in) {
        return std::nullopt;
    }
    return image;
}

// The smallest rectangle holding every pixel where the two differ.
std::optional<Rect> difference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) {
        return std::nullopt;
    }
    int left = a.width, top = a.height, right = -1, bottom = -1;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(a.width) + std::size_t(x);
            if (a.pixels[i] != b.pixels[i]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return std::nullopt;
    }
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

// Whether `part` equals `whole` cut to `area`.
bool matches(const Image& part, const Image& whole, const Rect& area) {
    for (int y = 0; y < area.height; ++y) {
        const std::uint32_t* row =
            whole.pixels.data() + std::size_t(area.y + y) * std::size_t(whole.width) + area.x;
        const std::uint32_t* got = part.pixels.data() + std::size_t(y) * std::size_t(area.width);
        if (std::memcmp(row, got, std::size_t(area.width) * 4) != 0) {
            return false;
        }
    }
    return true;
}

struct Child {
    pid_t pid = -1;
    Clock::time_point started;
};

std::optional<Child> start(char** argv) {
    Child child;
    child.started = Clock::now();
    if (posix_spawnp(&child.pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        return std::nullopt;
    }
    return child;
}

// Ends the child and returns its peak resident memory in KiB.
long finish(const Child& child) {
    ::kill(child.pid, SIGTERM);
    int status = 0;
    rusage usage{};
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (wait4(child.pid, &status, WNOHANG, &usage) == 0) {
        if (Clock::now() > deadline) {
            ::kill(child.pid, SIGKILL);
            wait4(child.pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return usage.ru_maxrss;
}

// Whether the child has ended, leaving it to finish() to collect.
bool childEnded(const Child& child) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == child.pid;
}

int settle(const Screen& screen, const std::string& path, char** argv) {
    const auto before = screen.grabAll();
    const auto child = before ? start(argv) : std::nullopt;
    if (!child) {
        std::fputs("window-probe: cannot start the program or read the screen\n", stderr);
        return 1;
    }
    auto last = *before;
    auto stableSince = Clock::now();
    bool changed = false;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < deadline && !childEnded(*child)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto now = screen.grabAll();
        if (!now) {
            break;
        }
        if (now->pixels != last.pixels) {
            last = *now;
            stableSince = Clock::now();
            changed = true;
        } else if (changed && Clock::now() - stableSince > std::chrono::seconds(2)) {
            finish(*child);
            return writeImage(path, last) ? 0 : 1;
        }
    }
    finish(*child);
    std::fputs("window-probe: the screen never settled\n", stderr);
    return 1;
}

int time(const Screen& screen, const std::string& path, char** argv) {
    const auto reference = readImage(path);
    const auto before = screen.grabAll();
    const auto area = reference && before ? difference(*reference, *before) : std::nullopt;
    if (!area) {
        std::fputs("window-probe: no reference image, or it shows nothing new\n", stderr);
        return 1;
    }
    const auto child = start(argv);
    if (!child) {
        std::fputs("window-probe: cannot start the program\n", stderr);
        return 1;
    }
    const auto deadline = child->started + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
        const auto now = screen.grab(*area);
        if (now && matches(*now, *reference, *area)) {
            const double seconds =
                std::chrono::duration<double>(Clock::now() - child->started).count();
            const long kib = finish(*child);
            std::printf("%.4f %ld\n", seconds, kib);
            return 0;
        }
        if (childEnded(*child)) {
            break;
        }
        // The X server draws the program's window too: leave it time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    finish(*child);
    std::fputs("window-probe: the window never showed the reference\n", stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fputs("usage: window-probe settle|time IMAGE -- PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    const Screen screen;
    if (!screen.ok()) {
        std::fputs("window-probe: no X display\n", stderr);
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "settle") {
        return settle(screen, argv[2], argv + 4);
    }
    if (mode == "time") {
        return time(screen, argv[2], argv + 4);
    }
    return 2;
}
