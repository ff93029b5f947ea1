// The history of calculations, kept in memory and in a file that several calculators may
// append to at once. No toolkit code; nothing here throws to its caller but std::bad_alloc.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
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
    /// The longest file that is read; a longer one is moved aside.
    static constexpr std::size_t LARGEST_FILE = std::size_t{1} << 20;
    /// The longest line written, its line end included; a longer entry stays in memory only,
    /// so that the newest 1,000 lines always fit within LARGEST_FILE.
    static constexpr std::size_t LONGEST_LINE = 1000;
    /// Complete lines the file may hold, as far as this store knows, before it is trimmed.
    static constexpr std::size_t LINES_BEFORE_TRIM = 1500;

    /// Where the store says what went wrong, one line (with its line end) per call. Not a
    /// stream: the program would pay for the standard streams' locale in memory at every start.
    using Report = std::function<void(const std::string& line)>;

    /// Reads directory/history, creating the directory when missing; problems go to report
    /// as one line each, and leave an empty or memory-only history.
    HistoryStore(std::filesystem::path directory, Report report);
    /// A history in memory only, for a session without a state directory.
    explicit HistoryStore(Report report);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    /// The entries, oldest first.
    const std::vector<HistoryEntry>& entries() const noexcept { return entries_; }
    /// Adds an entry and appends it to the file.
    void add(HistoryEntry entry);
    /// Empties the history and its file.
    void clear();
    /// Whether entries still reach the file.
    bool persistent() const noexcept { return file_.has_value(); }

private:
    void load();
    bool open_file();
    void open_current();
    void append(const std::string& line);
    void trim(std::size_t room);
    void close_file() noexcept;
    void move_aside(const char* reason);
    void give_up_file(const std::system_error& failure);

    std::optional<std::filesystem::path> file_;
    Report report_;
    std::vector<HistoryEntry> entries_;
    int descriptor_ = -1;
    std::size_t lines_in_file_ = 0;
};

} // namespace calc
