// Start-up of a window program as a user meets it: from exec to the first map of its
// top-level window on the current X display, and its resident memory at that map and at a
// fixed time after the start. The program is started anew for every run and ended after it.
//
//   startup_time [--runs N] [--after MS] -- PROGRAM [ARGUMENTS...]
//
// Prints one line per run, tab-separated: milliseconds to the map, then VmRSS and RssAnon
// in kB at the map and again --after milliseconds (default 1000) after the start.
// scripts/startup-time.sh runs it and prints medians side by side.
#include <X11/Xlib.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Memory {
    long resident = -1;  // VmRSS, kB
    long anonymous = -1; // RssAnon, kB
};

Memory memory_of(pid_t pid) {
    Memory memory;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            memory.resident = std::stol(line.substr(6));
        } else if (line.starts_with("RssAnon:")) {
            memory.anonymous = std::stol(line.substr(8));
        }
    }
    return memory;
}

struct Options {
    int runs = 9;
    std::chrono::milliseconds after{1000};
    std::vector<char*> command;
};

Options parse(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) {
            throw std::invalid_argument("unknown option or missing value: " + argument);
        }
        if (argument == "--runs") {
            options.runs = std::stoi(argv[++i]);
        } else if (argument == "--after") {
            options.after = std::chrono::milliseconds(std::stol(argv[++i]));
        } else {
            throw std::invalid_argument("unknown option " + argument);
        }
    }
    for (; i < argc; ++i) {
        options.command.push_back(argv[i]);
    }
    if (options.command.empty() || options.runs < 1) {
        throw std::invalid_argument(
            "usage: startup_time [--runs N] [--after MS] -- PROGRAM [ARGUMENTS...]");
    }
    options.command.push_back(nullptr);
    return options;
}

/// Waits for the first top-level window mapped after the start; false after the deadline.
bool wait_for_map(Display* display, Clock::time_point deadline) {
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // No window manager: a program's top-level window is mapped on the root itself.
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                return true;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd poll_fd{ConnectionNumber(display), POLLIN, 0};
        poll(&poll_fd, 1, static_cast<int>(left.count()) + 1);
    }
}

void run_once(Display* display, const Options& options) {
    // Whatever the previous run left in the queue (its window's unmap) is not this run's.
    XSync(display, True);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        close(ConnectionNumber(display));
        execvp(options.command[0], options.command.data());
        _exit(127);
    }
    const bool mapped = wait_for_map(display, start + std::chrono::seconds(20));
    const Clock::time_point map_time = Clock::now();
    const Memory at_map = memory_of(pid);
    std::this_thread::sleep_until(start + options.after);
    const Memory later = memory_of(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (!mapped) {
        throw std::runtime_error(std::string(options.command[0]) + ": no window was mapped");
    }
    std::printf("%.1f\t%ld\t%ld\t%ld\t%ld\n",
                std::chrono::duration<double, std::milli>(map_time - start).count(),
                at_map.resident, at_map.anonymous, later.resident, later.anonymous);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse(argc, argv);
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
        }
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        for (int run = 0; run < options.runs; ++run) {
            run_once(display, options);
        }
        XCloseDisplay(display);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "startup_time: %s\n", failure.what());
        return 1;
    }
    return 0;
}
