// libFuzzer entry for the history file's reader: the bytes are the content of a history file,
// which a store reads at its start. Whatever the file holds, the store must offer only entries
// that a History window can show and the file can hold again, no more than it keeps, and must
// go on writing: an entry added after it is the newest one a second store reads back, after
// the very entries the first one offered. Anything else (an exception, a crash, a sanitizer
// report, a broken invariant) aborts so that libFuzzer keeps the input.
#include "scratch_directory.hpp"
#include "state/history_store.hpp"
#include "strict_utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "history_file_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

/// The store's report, held to its promise of one line per call.
void check_report_line(const std::string& line) {
    if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) {
        fail("report is not one line with its line end", line);
    }
}

bool is_showable(std::string_view text) {
    return calc::fuzz::is_valid_utf8(text) && text.find_first_of("\t\r\n") == std::string::npos;
}

void check_entries(const std::vector<calc::HistoryEntry>& entries) {
    if (entries.size() > calc::HistoryStore::KEPT_ENTRIES) {
        fail("more entries than are kept", std::to_string(entries.size()));
    }
    for (const calc::HistoryEntry& entry : entries) {
        if (!is_showable(entry.expression) || !is_showable(entry.result)) {
            fail("entry with text a line cannot hold", entry.expression + "\t" + entry.result);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const calc::fuzz::ScratchDirectory& scratch = calc::fuzz::scratch_directory();
    try {
        scratch.empty();
        calc::fuzz::write_file(scratch.path() / "history", data, size);
        std::vector<calc::HistoryEntry> offered;
        {
            calc::HistoryStore store(scratch.path(), check_report_line);
            check_entries(store.entries());
            if (!store.persistent()) {
                fail("a regular file in a writable directory was given up", "");
            }
            store.add({"12+3", "15"});
            offered = store.entries();
        }
        const calc::HistoryStore again(scratch.path(), check_report_line);
        check_entries(again.entries());
        if (again.entries().empty() || again.entries().back() != offered.back()) {
            fail("the entry added is not the newest read back", "");
        }
        if (again.entries() != offered) {
            fail("the entries read back differ from those offered before", "");
        }
    } catch (const std::exception& other) {
        fail("unexpected exception", other.what());
    } catch (...) {
        fail("unexpected exception", "not derived from std::exception");
    }
    return 0;
}
