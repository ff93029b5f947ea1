// The history of calculations, kept in memory and in a file that several calculators may
// append to at once. No toolkit code; nothing here throws to its caller but std::bad_alloc.
#pragma once

#include "state/state_files.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <vector>

namespace calc {

/// One "=" that showed a result: the expression evaluated and the result text.
struct HistoryEntry {
    std::string expression;
    std::string result;
    bool operator==(const HistoryEntry&) const = default;
};

/// The history: the file "history" in a directory, UTF-8, one line per entry (expression, TAB,
/// result), appended one whole line per write; when the file cannot be used, memory alone.
class HistoryStore {
public:
    /// The entries kept, newest last.
    static constexpr std::size_t KEPT_ENTRIES = 1000;
    /// The longest line written, its line end included; a longer entry stays in memory only.
    static constexpr std::size_t LONGEST_LINE = std::size_t{64} << 10;
    /// Lines the file may hold before an append trims it to the newest KEPT_ENTRIES: a trim
    /// rewrites the whole file, which each "=" should not cost.
    static constexpr std::size_t LINES_BEFORE_TRIM = 1100;
    /// The longest file written, and the most of a file's end that is read: LINES_BEFORE_TRIM
    /// lines of the longest length, so that the newest KEPT_ENTRIES lines are always read whole.
    static constexpr std::size_t LARGEST_FILE = LINES_BEFORE_TRIM * LONGEST_LINE;
    /// The bytes of text the entries in memory may hold; beyond it the oldest go, the newest never
    /// (a result of a million digits is a megabyte, and its expression another).
    static constexpr std::size_t MEMORY_BYTES = std::size_t{16} << 20;

    /// Where the store says what went wrong, one line (with its line end) per call. Not a
    /// stream: the program would pay for the standard streams' locale in memory at every start.
    using Report = std::function<void(const std::string& line)>;

    /// The system calls through which the file is opened, written and replaced, for a test to
    /// stand in for; an empty one is the system's own.
    struct FileCalls {
        OpenCall open;
        std::function<ssize_t(int descriptor, const void* data, std::size_t size)> write;
        RenameCall rename = {};
    };

    /// Reads directory/history, creating the directory when missing; problems go to report
    /// as one line each, and leave an empty or memory-only history.
    HistoryStore(std::filesystem::path directory, Report report);
    HistoryStore(std::filesystem::path directory, Report report, FileCalls calls);
    /// A history in memory only, for a session without a state directory.
    explicit HistoryStore(Report report);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    /// The entries, oldest first.
    const std::vector<HistoryEntry>& entries() const noexcept { return entries_; }
    /// The bytes of text the entries hold, at most MEMORY_BYTES or the newest entry's.
    std::size_t entry_bytes() const noexcept { return entry_bytes_; }
    /// Adds an entry and appends it to the file, with any entries an earlier write failed on.
    void add(HistoryEntry entry);
    /// Empties the history and its file; false, with the history as it was, when there is a
    /// file that cannot be emptied (the entries would come back at the next start).
    bool clear();
    /// Whether entries still reach the file.
    bool persistent() const noexcept { return file_.has_value() && writable_; }
    /// Whether the file can hold entry: false for one longer than LONGEST_LINE, or with a TAB,
    /// a line end or another control or format character, or with text that is not UTF-8.
    static bool will_keep(const HistoryEntry& entry);

private:
    void load();
    void read_locked_file();
    bool open_file();
    void open_current();
    /// The lock-and-retry loop of every use of the file: opens it, takes its lock, and once the
    /// path still names the file held, does step under the lock; starts over when step returns
    /// false, and fails after ATTEMPTS tries. open returns false when it could not open the file
    /// or gave it up; without one, open_current opens it or fails.
    void hold_file_locked(const std::function<bool()>& step,
                          const std::function<bool()>& open = {});
    void write_unwritten();
    void count_lines_up_to(std::size_t size);
    void trim_or_say();
    void trim();
    void set_aside_overlong_line();
    std::filesystem::path rewrite_keeping_aside(const std::vector<HistoryEntry>& good,
                                                bool overlong);
    void close_file() noexcept;
    void move_aside(const char* reason);
    void give_up_file(const std::system_error& failure);
    void give_up_file(const std::string& why);
    void keep_unwritten(const HistoryEntry& entry);
    void drop_entries_beyond_budget();

    std::optional<std::filesystem::path> file_;
    Report report_;
    FileCalls calls_;
    std::vector<HistoryEntry> entries_;
    std::size_t entry_bytes_ = 0;
    int descriptor_ = -1;
    /// Whether the file was opened for writing; a file that can only be read is read once.
    bool writable_ = true;
    /// The file's size when this store last looked, and how many lines it then held.
    std::size_t known_size_ = 0;
    std::size_t lines_in_file_ = 0;
    /// Lines no write has taken yet, oldest first, written with the next line that can be.
    std::string unwritten_;
    bool said_unwritten_ = false;
    bool said_cannot_trim_ = false;
};

} // namespace calc
