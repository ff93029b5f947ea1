// Not a test: prints how long the calculator window takes from a key press to the end of
// the redraw it causes, for display texts short and very long, and how long a paste of
// the CLIPBOARD takes. Run by scripts/keypress-latency.sh on a private X server.
#include "gui_cal.hpp"

#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <string>
#include <tcl.h>
#include <tk.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

/// Microseconds of processor time this process has used: the calculator's own share of a
/// press, apart from the X server's and from waiting on it.
double cpu_microseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

/// One key press: from the press to the end of its redraw, and the processor time it took.
struct Timing {
    double wall;
    double cpu;
};

class Bench {
public:
    explicit Bench(Tcl_Interp* interp) : interp_(interp), gui_(interp) {
        eval({"focus", "-force", "."});
    }

    void eval(const std::vector<std::string>& words) {
        std::vector<Tcl_Obj*> objv;
        for (const std::string& word : words) {
            objv.push_back(Tcl_NewStringObj(word.data(), static_cast<int>(word.size())));
            Tcl_IncrRefCount(objv.back());
        }
        const int status = Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), 0);
        for (Tcl_Obj* obj : objv) {
            Tcl_DecrRefCount(obj);
        }
        if (status != TCL_OK) {
            throw std::runtime_error(Tcl_GetStringResult(interp_));
        }
    }

    /// Runs every event a press caused, the redraws included, until the X server has
    /// carried out all that was asked of it and sent nothing more back.
    void settle() {
        Display* display = Tk_Display(Tk_MainWindow(interp_));
        do {
            while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0) {
            }
            XSync(display, False);
        } while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0);
    }

    /// Microseconds from the press of keysym (with modifiers, as "Control-v") to the end of
    /// its redraw, on a display that held before.
    Timing press(const std::string& before, const std::string& keysym) {
        eval({"set", gui_.display_var, before});
        settle();
        const double cpu_start = cpu_microseconds();
        const Clock::time_point start = Clock::now();
        eval({"event", "generate", ".", "<" + keysym + ">"});
        settle();
        return {std::chrono::duration<double, std::micro>(Clock::now() - start).count(),
                cpu_microseconds() - cpu_start};
    }

    std::string display_text() const { return gui_.display_text(); }

private:
    Tcl_Interp* interp_;
    calc::CalculatorGUI gui_;
};

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void report(const char* what, const std::vector<Timing>& timings) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Timing& timing : timings) {
        wall.push_back(timing.wall);
        cpu.push_back(timing.cpu);
    }
    std::printf("  %-58s %8.0f %8.0f %8.0f\n", what, median(wall),
                *std::max_element(wall.begin(), wall.end()), median(cpu));
}

void measure_key_presses(Bench& bench) {
    constexpr int presses = 50;
    const std::string million(1'000'000, '7');
    const auto repeated = [&](const std::string& before, const char* keysym) {
        std::vector<Timing> times;
        for (int i = 0; i < presses; ++i) {
            times.push_back(bench.press(before, keysym));
        }
        return times;
    };
    // Every length from 10 to 24 characters takes a size of its own.
    const auto shrinking = [&](const char* keysym, std::size_t from, std::size_t to) {
        std::vector<Timing> times;
        for (int round = 0; round < 4; ++round) {
            for (std::size_t length = from; length <= to; ++length) {
                times.push_back(bench.press(std::string(length, '8'), keysym));
            }
        }
        return times;
    };

    std::printf("key press to redraw, microseconds:                          median  slowest"
                "  cpu med\n");
    report("digit on an empty display", repeated("", "KeyPress-7"));
    report("digit on 9 to 23 digits (a smaller size at each press)",
           shrinking("KeyPress-7", 9, 23));
    report("BackSpace on 10 to 24 digits (a larger size at each press)",
           shrinking("KeyPress-BackSpace", 10, 24));
    report("digit on a display of 1,000,000 characters", repeated(million, "KeyPress-7"));
    report("BackSpace on a display of 1,000,000 characters",
           repeated(million, "KeyPress-BackSpace"));
    report("Escape on a display of 1,000,000 characters", repeated(million, "KeyPress-Escape"));
    report("Ctrl+C on a display of 1,000,000 characters", repeated(million, "Control-KeyPress-c"));
}

void measure_paste(Bench& bench, const char* whose) {
    const double microseconds = bench.press("", "Control-KeyPress-v").wall;
    std::printf("Ctrl+V of %zu characters from %s, to the end of the redraw: %.0f ms\n",
                bench.display_text().size(), whose, microseconds / 1000);
}

} // namespace

int main(int /*argc*/, char** argv) {
    Tcl_FindExecutable(argv[0]);
    try {
        const calc::InterpPtr interp = calc::create_tk_interpreter();
        calc::install_failure_report(interp.get());
        Bench bench(interp.get());
        // As a user's first key press comes, after the window has been up for a moment.
        bench.eval({"after", "500", "set ::ready 1"});
        bench.eval({"vwait", "::ready"});
        bench.settle();
        // First what another client offers, if any; the copies below take the CLIPBOARD.
        measure_paste(bench, "another program");
        measure_key_presses(bench);
        bench.press(std::string(1'000'000, '5'), "Control-KeyPress-c");
        measure_paste(bench, "the calculator's own copy");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "keypress_latency: %s\n", failure.what());
        return 1;
    }
    return 0;
}
