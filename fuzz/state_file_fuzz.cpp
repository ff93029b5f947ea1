// libFuzzer entry for the window state file's reader: the bytes are the content of the file.
// Whatever it holds, the reader must give a state without a word to the report (the file is a
// regular one), and that state, written and read again, must come back the same. Anything else
// (an exception, a crash, a sanitizer report, a broken invariant) aborts so that libFuzzer
// keeps the input.
#include "scratch_directory.hpp"
#include "state/state_files.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "state_file_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

void refuse_report(const std::string& line) {
    fail("a regular file's state was reported on", line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const calc::fuzz::ScratchDirectory& scratch = calc::fuzz::scratch_directory();
    const std::filesystem::path file = scratch.path() / "window";
    try {
        calc::fuzz::write_file(file, data, size);
        const calc::WindowState state = calc::read_window_state(file, refuse_report);
        calc::write_window_state(file, state);
        if (calc::read_window_state(file, refuse_report) != state) {
            fail("the state written does not read back", "");
        }
    } catch (const std::exception& other) {
        fail("unexpected exception", other.what());
    } catch (...) {
        fail("unexpected exception", "not derived from std::exception");
    }
    return 0;
}
