// Key press to end of redraw, as a user meets it: starts a window program as a process of
// its own on the current X display, presses real keys on it through XTEST, and watches its
// top-level window's damage. A press ends where the last damage event before a quiet
// period arrived; the quiet period itself is not counted.
//
//   keypress_latency [--presses N] [--paste-presses N] [--quiet MS] [--server-pid PID]
//                    [--each FILE] -- PROGRAM [ARGUMENTS...]
//
// Prints one tab-separated line per case: what was pressed, median and slowest
// microseconds, median damage rectangles, median processor microseconds of the program and
// of the X server (when --server-pid is given), presses measured. scripts/keypress-latency.sh
// runs it for the calculator and a bare Tk keypad and lays the figures side by side. --each
// writes every press to FILE: case, its number within the case, microseconds (-1: nothing
// drawn), damage rectangles.
//
// Pasting a million characters needs another client to own the CLIPBOARD first (the script
// starts one).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration span) {
    return std::chrono::duration<double, std::micro>(span).count();
}

/// Nanoseconds of processor time all threads of a process have had, from the scheduler's
/// own accounting (exact, unlike the clock ticks of /proc/PID/stat).
double cpu_microseconds(pid_t pid) {
    if (pid <= 0) {
        return 0;
    }
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) {
        return 0;
    }
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        double nanoseconds = 0;
        if (stat >> nanoseconds) {
            total += nanoseconds / 1000;
        }
    }
    closedir(dir);
    return total;
}

struct Options {
    int presses = 50;
    int paste_presses = 10;
    Clock::duration quiet = std::chrono::milliseconds(40);
    pid_t server_pid = 0;
    std::FILE* each = nullptr; // every press, in order, when asked for
    std::vector<char*> command;
};

/// What one press caused, up to the end of its redraw.
struct Press {
    std::optional<double> latency; // none when nothing was drawn
    int rectangles = 0;
    double program_cpu = 0;
    double server_cpu = 0;
};

class Session {
public:
    explicit Session(const Options& options) : options_(options) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
        }
        int event_base = 0;
        int error_base = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
            throw std::runtime_error("the X server has no XTEST");
        }
        if (!XDamageQueryExtension(display_, &damage_event_, &error_base)) {
            throw std::runtime_error("the X server has no DAMAGE");
        }
        // No window manager: the program's top-level window is mapped as a child of the
        // root, and the first such map after the start is its window.
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }

    ~Session() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        XCloseDisplay(display_);
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void start() {
        pid_ = fork();
        if (pid_ < 0) {
            throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
        }
        if (pid_ == 0) {
            close(ConnectionNumber(display_));
            execvp(options_.command[0], options_.command.data());
            std::fprintf(stderr, "keypress_latency: cannot run %s: %s\n", options_.command[0],
                         std::strerror(errno));
            _exit(127);
        }
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        while (window_ == 0) {
            if (!wait_for_event(deadline)) {
                throw std::runtime_error("the program's window never mapped");
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display_) &&
                !event.xmap.override_redirect) {
                window_ = event.xmap.window;
            }
        }
        // The damage of a window includes what is drawn in the windows inside it.
        damage_ = XDamageCreate(display_, window_, XDamageReportRawRectangles);
        XWarpPointer(display_, None, window_, 0, 0, 0, 0, 10, 10);
        XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
        // As a user's first key comes, once the window has been up for a moment.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        settle();
    }

    /// Presses and releases keys one after the other, without measuring.
    void type(KeySym keysym, int times) {
        const unsigned int code = XKeysymToKeycode(display_, keysym);
        for (int i = 0; i < times; ++i) {
            XTestFakeKeyEvent(display_, code, True, CurrentTime);
            XTestFakeKeyEvent(display_, code, False, CurrentTime);
            XSync(display_, False);
        }
        settle();
    }

    /// One measured press: from sending the press to the last damage before the quiet
    /// period. The release goes afterwards, so that its events are not counted.
    Press press(KeySym keysym, bool control = false) {
        const unsigned int code = XKeysymToKeycode(display_, keysym);
        const unsigned int control_code = XKeysymToKeycode(display_, XK_Control_L);
        if (control) {
            XTestFakeKeyEvent(display_, control_code, True, CurrentTime);
        }
        settle();
        Press result;
        const double program_before = cpu_microseconds(pid_);
        const double server_before = cpu_microseconds(options_.server_pid);
        const Clock::time_point start = Clock::now();
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XFlush(display_);
        const auto [last, count] = collect_damage(std::chrono::seconds(3));
        result.program_cpu = cpu_microseconds(pid_) - program_before;
        result.server_cpu = cpu_microseconds(options_.server_pid) - server_before;
        result.rectangles = count;
        if (count > 0) {
            result.latency = microseconds(last - start);
        }
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (control) {
            XTestFakeKeyEvent(display_, control_code, False, CurrentTime);
        }
        XFlush(display_);
        settle();
        return result;
    }

    bool program_running() { return waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    /// Waits until the X connection has something to read, or the deadline passes.
    bool wait_for_event(Clock::time_point deadline) {
        while (XPending(display_) == 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd poll_fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&poll_fd, 1, static_cast<int>(left.count()) + 1);
        }
        return true;
    }

    /// Reads damage events until none has come for the quiet period (or, before the first,
    /// for first_wait: a key may compute for a while before it draws); returns when the
    /// last one arrived and how many rectangles came.
    std::pair<Clock::time_point, int> collect_damage(Clock::duration first_wait) {
        Clock::time_point last = Clock::now();
        const Clock::time_point first_deadline = last + first_wait;
        int count = 0;
        while (wait_for_event(count > 0 ? last + options_.quiet : first_deadline)) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == damage_event_ + XDamageNotify) {
                    // Stamped as it is read: when the drawing had reached the X server.
                    last = Clock::now();
                    ++count;
                }
            }
        }
        return {last, count};
    }

    void settle() { (void)collect_damage(options_.quiet); }

    const Options& options_;
    Display* display_ = nullptr;
    int damage_event_ = 0;
    pid_t pid_ = 0;
    Window window_ = 0;
    Damage damage_ = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Every press in the order made (a first press that opens a font shows up here, where
/// a median hides it).
void log_each(std::FILE* each, const char* what, const std::vector<Press>& presses) {
    if (each == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < presses.size(); ++i) {
        std::fprintf(each, "%s\t%zu\t%.0f\t%d\n", what, i + 1, presses[i].latency.value_or(-1),
                     presses[i].rectangles);
    }
}

void report(const char* what, const std::vector<Press>& presses, std::FILE* each) {
    log_each(each, what, presses);
    std::vector<double> latencies;
    std::vector<double> rectangles;
    std::vector<double> program_cpu;
    std::vector<double> server_cpu;
    for (const Press& press : presses) {
        if (press.latency) {
            latencies.push_back(*press.latency);
        }
        rectangles.push_back(press.rectangles);
        program_cpu.push_back(press.program_cpu);
        server_cpu.push_back(press.server_cpu);
    }
    if (latencies.empty()) {
        std::printf("%s\t-\t-\t0\t%.0f\t%.0f\t%zu\n", what, median(program_cpu), median(server_cpu),
                    presses.size());
    } else {
        std::printf("%s\t%.0f\t%.0f\t%.0f\t%.0f\t%.0f\t%zu\n", what, median(latencies),
                    *std::max_element(latencies.begin(), latencies.end()), median(rectangles),
                    median(program_cpu), median(server_cpu), latencies.size());
    }
    std::fflush(stdout);
}

void measure(Session& session, const Options& options) {
    std::vector<Press> presses;
    for (int i = 0; i < options.presses; ++i) {
        presses.push_back(session.press(XK_7));
        session.type(XK_Escape, 1);
    }
    report("digit on an empty display", presses, options.each);

    // From 9 digits on, each further one takes a smaller size, and each one removed from
    // 24 down a larger one.
    constexpr int rounds = 4;
    presses.clear();
    for (int round = 0; round < rounds; ++round) {
        session.type(XK_8, 9);
        for (int length = 9; length <= 23; ++length) {
            presses.push_back(session.press(XK_7));
        }
        session.type(XK_Escape, 1);
    }
    report("digit on 9..23 digits (font shrinks each press)", presses, options.each);
    presses.clear();
    for (int round = 0; round < rounds; ++round) {
        session.type(XK_8, 24);
        for (int length = 24; length >= 10; --length) {
            presses.push_back(session.press(XK_BackSpace));
        }
        session.type(XK_Escape, 1);
    }
    report("BackSpace on 10..24 digits (font grows each press)", presses, options.each);

    std::vector<Press> pastes;
    pastes.push_back(session.press(XK_v, true));
    presses.clear();
    for (int i = 0; i < options.presses; ++i) {
        presses.push_back(session.press(XK_7));
    }
    report("digit on 1,000,000 characters", presses, options.each);
    presses.clear();
    for (int i = 0; i < options.presses; ++i) {
        presses.push_back(session.press(XK_BackSpace));
    }
    report("BackSpace on 1,000,000 characters", presses, options.each);
    presses.clear();
    for (int i = 0; i < options.paste_presses; ++i) {
        presses.push_back(session.press(XK_Escape));
        pastes.push_back(session.press(XK_v, true));
    }
    report("Escape on 1,000,000 characters", presses, options.each);
    report("Ctrl+V of 1,000,000 characters from another client", pastes, options.each);

    // The program's own copy, once it has taken the CLIPBOARD with Ctrl+C.
    (void)session.press(XK_c, true);
    pastes.clear();
    for (int i = 0; i < options.paste_presses; ++i) {
        session.type(XK_Escape, 1);
        pastes.push_back(session.press(XK_v, true));
    }
    report("Ctrl+V of 1,000,000 characters of its own Ctrl+C", pastes, options.each);
}

Options parse(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = [&]() -> long {
            if (i + 1 >= argc) {
                throw std::invalid_argument(argument + " needs a value");
            }
            return std::stol(argv[++i]);
        };
        if (argument == "--") {
            ++i;
            break;
        }
        if (argument == "--presses") {
            options.presses = static_cast<int>(value());
        } else if (argument == "--paste-presses") {
            options.paste_presses = static_cast<int>(value());
        } else if (argument == "--quiet") {
            options.quiet = std::chrono::milliseconds(value());
        } else if (argument == "--each") {
            if (i + 1 >= argc) {
                throw std::invalid_argument("--each needs a file");
            }
            options.each = std::fopen(argv[++i], "w");
            if (options.each == nullptr) {
                throw std::invalid_argument(std::string("cannot write ") + argv[i]);
            }
        } else if (argument == "--server-pid") {
            options.server_pid = static_cast<pid_t>(value());
        } else {
            throw std::invalid_argument("unknown option " + argument);
        }
    }
    for (; i < argc; ++i) {
        options.command.push_back(argv[i]);
    }
    if (options.command.empty() || options.presses < 1 || options.paste_presses < 1) {
        throw std::invalid_argument("usage: keypress_latency [--presses N] [--paste-presses N] "
                                    "[--quiet MS] [--server-pid PID] [--each FILE] -- PROGRAM "
                                    "[ARGUMENTS...]");
    }
    options.command.push_back(nullptr);
    return options;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse(argc, argv);
        Session session(options);
        session.start();
        measure(session, options);
        if (!session.program_running()) {
            throw std::runtime_error("the program ended during the measurement");
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "keypress_latency: %s\n", failure.what());
        return 1;
    }
    return 0;
}
