// The history file. Each write adds whole lines by one write() on an O_APPEND descriptor, so
// that two calculators never interleave within a line; a last line without its end is one
// whose write never finished. Appends, trims and clears hold flock() on the file, and after
// taking it check that the path still names the file they hold, since a trim by the other
// calculator renames a new file over the old.
#include "state/history_store.hpp"

#include "engine/unicode_sets.hpp"
#include "engine/utf8_text.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace calc {
namespace {

namespace fs = std::filesystem;

/// Text a line may hold: UTF-8 without control or format characters, which would break the
/// line, hide or reorder what the History window shows, or come back into the display.
bool is_clean_text(std::string_view text) {
    return for_each_code_point(
        text, [](UChar32 c, std::string_view) { return c >= 0 && !is_control_or_format(c); });
}

std::size_t text_bytes(const HistoryEntry& entry) {
    return entry.expression.size() + entry.result.size();
}

/// Whether the file can hold entry as a line the reader takes back, within the longest line.
bool fits_in_file(const HistoryEntry& entry) {
    return text_bytes(entry) + 2 <= HistoryStore::LONGEST_LINE && is_clean_text(entry.expression) &&
           is_clean_text(entry.result);
}

/// The entry a line of the file stands for, or nothing for a line that breaks the rules. A CR
/// before the line end is an editor's, not the entry's.
std::optional<HistoryEntry> entry_of(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || !is_clean_text(line.substr(0, tab)) ||
        !is_clean_text(line.substr(tab + 1))) {
        return std::nullopt;
    }
    return HistoryEntry{std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))};
}

/// The newest complete lines of a file, read from its end.
struct Tail {
    std::string text;
    /// Where the complete lines end: a last line without its end is after it.
    std::size_t end = 0;
    /// Whether text starts where the file does.
    bool whole = true;
    /// The bytes of the last line without its end, or as many of them as were looked at.
    std::size_t unfinished = 0;
};

/// Whether a last line without its end is longer than any write leaves: another program's, and
/// the more of it there is, the more of the file it would take to look past.
bool longer_than_any_write(std::size_t unfinished) {
    return unfinished >= HistoryStore::LONGEST_LINE;
}

void read_at(int descriptor, char* into, std::size_t start, std::size_t count,
             const fs::path& path) {
    while (count > 0) {
        const ssize_t got = pread(descriptor, into, count, static_cast<off_t>(start));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            fail_on_file("cannot read", path, got < 0 ? errno : EIO);
        }
        into += got;
        start += static_cast<std::size_t>(got);
        count -= static_cast<std::size_t>(got);
    }
}

std::size_t file_size(int descriptor, const fs::path& path) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        fail_on_file("cannot read", path, errno);
    }
    return static_cast<std::size_t>(status.st_size);
}

/// Reads the newest `lines` complete lines of the file, looking at no more than LARGEST_FILE
/// bytes of its end, whatever its size.
Tail read_tail(int descriptor, std::size_t lines, const fs::path& path) {
    const std::size_t size = file_size(descriptor, path);
    const std::size_t lowest =
        size > HistoryStore::LARGEST_FILE ? size - HistoryStore::LARGEST_FILE : 0;
    Tail tail;
    std::size_t start = lowest;
    std::size_t line_ends = 0;
    bool found_end = false;
    std::vector<char> block(64 * 1024);
    for (std::size_t position = size; position > lowest && line_ends <= lines;) {
        const std::size_t from = std::max(lowest, position - std::min(position, block.size()));
        read_at(descriptor, block.data(), from, position - from, path);
        for (std::size_t i = position - from; i > 0 && line_ends <= lines; --i) {
            if (block[i - 1] != '\n') {
                continue;
            }
            if (!found_end) {
                found_end = true;
                tail.end = from + i;
            }
            // The line end before the oldest line wanted is where the text starts.
            ++line_ends;
            start = from + i;
        }
        position = from;
    }
    tail.unfinished = size - (found_end ? tail.end : lowest);
    if (!found_end || lines == 0) {
        // No complete line, or none wanted.
        tail.whole = !found_end && lowest == 0;
        return tail;
    }
    // Short of the lines wanted only at the file's start: then the oldest line starts there.
    if (line_ends <= lines && lowest == 0) {
        start = 0;
    }
    tail.whole = start == 0;
    tail.text.resize(tail.end - start);
    read_at(descriptor, tail.text.data(), start, tail.text.size(), path);
    // A byte-order mark an editor put at the start is no part of the first expression.
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    if (tail.whole && tail.text.starts_with(BYTE_ORDER_MARK)) {
        tail.text.erase(0, BYTE_ORDER_MARK.size());
    }
    return tail;
}

/// The good lines of a file's text as entries, and how many lines were not.
struct ReadLines {
    std::vector<HistoryEntry> entries;
    std::size_t lines = 0;
    std::size_t left_out = 0;
};

ReadLines read_lines(std::string_view text) {
    ReadLines read;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++read.lines;
        if (std::optional<HistoryEntry> entry = entry_of(line)) {
            read.entries.push_back(std::move(*entry));
        } else {
            ++read.left_out;
        }
    }
    return read;
}

void append_line(std::string& text, const HistoryEntry& entry) {
    text.append(entry.expression).append(1, '\t').append(entry.result).append(1, '\n');
}

std::string text_of(const std::vector<HistoryEntry>& entries) {
    std::string text;
    for (const HistoryEntry& entry : entries) {
        append_line(text, entry);
    }
    return text;
}

std::size_t count_line_ends(int descriptor, std::size_t from, std::size_t to,
                            const fs::path& path) {
    std::size_t count = 0;
    std::vector<char> block(64 * 1024);
    for (std::size_t position = from; position < to;) {
        const std::size_t length = std::min(block.size(), to - position);
        read_at(descriptor, block.data(), position, length, path);
        count += static_cast<std::size_t>(
            std::count(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length), '\n'));
        position += length;
    }
    return count;
}

/// Holds flock() on the store's descriptor for as long as it lives, or until it is closed.
class FileLock {
public:
    FileLock(const int& descriptor, const fs::path& path) : descriptor_(descriptor) {
        while (flock(descriptor_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                fail_on_file("cannot lock", path, errno);
            }
        }
    }
    ~FileLock() {
        if (descriptor_ >= 0) {
            flock(descriptor_, LOCK_UN);
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    const int& descriptor_;
};

bool names_same_file(int descriptor, const fs::path& path) {
    struct stat held {};
    struct stat named {};
    return fstat(descriptor, &held) == 0 && stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

/// Cuts a last line that has no line end, the remains of a write that never finished, so that
/// the next line does not join it; gives the new size. Nothing, and the file as it is, when that
/// line is longer than any write leaves: it is looked through no further than that.
std::optional<std::size_t> without_unfinished_line(int descriptor, const fs::path& path) {
    const std::size_t size = file_size(descriptor, path);
    char last = '\n';
    if (size > 0) {
        read_at(descriptor, &last, size - 1, 1, path);
    }
    if (last == '\n') {
        return size;
    }
    const std::size_t lowest =
        size > HistoryStore::LONGEST_LINE ? size - HistoryStore::LONGEST_LINE : 0;
    std::optional<std::size_t> complete;
    std::vector<char> block(4096);
    for (std::size_t end = size; end > lowest && !complete;) {
        const std::size_t start = std::max(lowest, end - std::min(end, block.size()));
        read_at(descriptor, block.data(), start, end - start, path);
        for (std::size_t i = end - start; i > 0 && !complete; --i) {
            if (block[i - 1] == '\n') {
                complete = start + i;
            }
        }
        end = start;
    }
    if (!complete && lowest == 0) {
        complete = 0;
    }
    if (!complete) {
        return std::nullopt;
    }
    if (ftruncate(descriptor, static_cast<off_t>(*complete)) != 0) {
        fail_on_file("cannot write", path, errno);
    }
    return complete;
}

/// A name beside file for a copy moved aside, after the time: history.bad.20250102T030405.
fs::path aside_name(const fs::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32] = "";
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &local);
    const std::string base = file.string() + ".bad." + stamp;
    fs::path name = base;
    for (int count = 2; fs::exists(fs::symlink_status(name)); ++count) {
        name = base + "-" + std::to_string(count);
    }
    return name;
}

/// Keeps the file as it is under an aside name, before it is rewritten: a second name for the
/// same file where the file system allows, else a copy of the file the path leads to, or, for a
/// file too long to copy, the file itself renamed, beside the file the path leads to.
fs::path keep_aside(const fs::path& file, bool too_long_to_copy) {
    fs::path aside = aside_name(file);
    if (linkat(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return aside;
    }
    if (too_long_to_copy) {
        const fs::path target = link_target(file);
        aside = aside_name(target);
        if (rename(target.c_str(), aside.c_str()) != 0) {
            fail_on_file("cannot move aside", target, errno);
        }
    } else {
        std::error_code error;
        fs::copy_file(link_target(file), aside, error);
        if (error) {
            throw std::system_error(error, "cannot keep a copy of " + file.string());
        }
    }
    return aside;
}

std::string error_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

/// Opens, creates or reopening fails this many times in a row only when something keeps
/// replacing the file faster than it can be locked. flock() is not fair: a calculator that
/// waits for it may see the other append a hundred lines and trim more than once.
constexpr int ATTEMPTS = 64;

} // namespace

HistoryStore::HistoryStore(fs::path directory, Report report)
    : HistoryStore(std::move(directory), std::move(report), FileCalls{}) {}

HistoryStore::HistoryStore(fs::path directory, Report report, FileCalls calls)
    : file_(directory / "history"), report_(std::move(report)), calls_(std::move(calls)) {
    if (!calls_.write) {
        calls_.write = [](int descriptor, const void* data, std::size_t size) {
            return ::write(descriptor, data, size);
        };
    }
    try {
        make_state_directory(directory);
        load();
    } catch (const std::system_error& failure) {
        give_up_file(failure);
    }
}

HistoryStore::HistoryStore(Report report) : report_(std::move(report)) {}

HistoryStore::~HistoryStore() {
    close_file();
}

bool HistoryStore::will_keep(const HistoryEntry& entry) {
    return fits_in_file(entry);
}

void HistoryStore::add(HistoryEntry entry) {
    if (persistent() && fits_in_file(entry)) {
        keep_unwritten(entry);
    }
    entry_bytes_ += text_bytes(entry);
    entries_.push_back(std::move(entry));
    drop_entries_beyond_budget();
    if (!persistent() || unwritten_.empty()) {
        return;
    }
    try {
        write_unwritten();
        said_unwritten_ = false;
    } catch (const std::system_error& failure) {
        close_file();
        if (!said_unwritten_) {
            report_(std::string("calculator: the history could not be written (") + failure.what() +
                    "); its entries are written with the next one that can be\n");
            said_unwritten_ = true;
        }
    }
}

bool HistoryStore::clear() {
    if (file_ && !writable_) {
        return false;
    }
    if (file_) {
        try {
            // Emptied in place, under the lock: a directory that cannot be written still lets
            // it, and a link into another folder stays one.
            hold_file_locked([this] {
                if (ftruncate(descriptor_, 0) != 0) {
                    fail_on_file("cannot empty", *file_, errno);
                }
                known_size_ = 0;
                lines_in_file_ = 0;
                return true;
            });
        } catch (const std::system_error& failure) {
            close_file();
            report_(std::string("calculator: the history was not cleared: ") + failure.what() +
                    "\n");
            return false;
        }
    }
    entries_.clear();
    entry_bytes_ = 0;
    unwritten_.clear();
    return true;
}

void HistoryStore::load() {
    const auto open_or_move_aside = [this] {
        if (open_file()) {
            return true;
        }
        // A path that names no regular file was given up already.
        if (file_) {
            move_aside("it cannot be opened");
        }
        return false;
    };
    const auto read_or_move_aside = [this] {
        // Under the lock that every trim holds, so that a temporary file is a killed trim's.
        remove_stale_temporaries(*file_);
        try {
            read_locked_file();
        } catch (const std::system_error&) {
            move_aside("it cannot be read");
            close_file();
            return false;
        }
        return true;
    };
    hold_file_locked(read_or_move_aside, open_or_move_aside);
}

void HistoryStore::read_locked_file() {
    const Tail tail = read_tail(descriptor_, KEPT_ENTRIES, *file_);
    ReadLines read = read_lines(tail.text);
    const bool overlong = longer_than_any_write(tail.unfinished);
    read.left_out += overlong ? 1 : 0;
    known_size_ = tail.end;
    // A file read only in part holds more lines than a trim leaves: the next append trims it.
    lines_in_file_ = tail.whole ? read.lines : LINES_BEFORE_TRIM + 1;
    entries_ = std::move(read.entries);
    entry_bytes_ = 0;
    for (const HistoryEntry& entry : entries_) {
        entry_bytes_ += text_bytes(entry);
    }
    drop_entries_beyond_budget();
    if (read.left_out == 0) {
        return;
    }
    std::string what = std::to_string(read.left_out) + (read.left_out == 1 ? " line" : " lines") +
                       " of the history file " + file_->string() +
                       " could not be read and were left out";
    if (writable_) {
        // The good lines go back into the file, and the file as it was stays for the user.
        try {
            const fs::path aside = rewrite_keeping_aside(entries_, overlong);
            what += "; the file as it was is now " + aside.filename().string();
        } catch (const std::system_error& failure) {
            what += std::string("; the file was not rewritten: ") + failure.what();
        }
    }
    report_("calculator: " + what + "\n");
}

bool HistoryStore::open_file() {
    close_file();
    known_size_ = 0;
    lines_in_file_ = 0;
    OpenedFile opened = open_regular_file(*file_, O_RDWR | O_APPEND | O_CREAT, 0600, calls_.open);
    writable_ = opened.descriptor >= 0;
    struct stat status {};
    const bool exists = lstat(file_->c_str(), &status) == 0;
    if (opened.descriptor < 0 && !opened.not_regular && exists && opened.error != EISDIR &&
        opened.error != ENOSPC) {
        // A file that can be read but not written is still the user's history.
        const int write_error = opened.error;
        opened = open_regular_file(*file_, O_RDONLY, 0, calls_.open);
        if (opened.descriptor >= 0) {
            report_("calculator: the history file " + file_->string() + " cannot be written (" +
                    error_text(write_error) + "); new entries are kept for this session only\n");
        }
    }
    if (opened.not_regular) {
        give_up_file("the history file " + file_->string() + " is not a regular file");
        return false;
    }
    descriptor_ = opened.descriptor;
    if (descriptor_ >= 0) {
        return true;
    }
    // A file that is there but cannot be opened is the file's fault; anything else is the
    // directory's.
    if (exists && opened.error != ENOSPC && opened.error != EROFS) {
        return false;
    }
    fail_on_file("cannot open", *file_, opened.error);
}

void HistoryStore::open_current() {
    if (descriptor_ < 0 || !names_same_file(descriptor_, *file_)) {
        // Kept here: a path that no longer names a regular file ends the file's use.
        const fs::path file = *file_;
        // The directory may have gone too; it is made again as at the start.
        make_state_directory(file.parent_path());
        if (!open_file()) {
            fail_on_file("cannot open", file, EACCES);
        }
        if (!writable_) {
            fail_on_file("cannot write", file, EACCES);
        }
    }
}

void HistoryStore::hold_file_locked(const std::function<bool()>& step,
                                    const std::function<bool()>& open) {
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        if (!open) {
            open_current();
        } else if (!open()) {
            if (!file_) {
                return;
            }
            continue;
        }
        const FileLock lock(descriptor_, *file_);
        // A trim, this calculator's or the other's, renamed a new file over the one locked.
        if (!names_same_file(descriptor_, *file_)) {
            close_file();
            continue;
        }
        if (step()) {
            return;
        }
    }
    fail_on_file("cannot keep hold of", *file_, EAGAIN);
}

void HistoryStore::write_unwritten() {
    const auto new_lines =
        static_cast<std::size_t>(std::count(unwritten_.begin(), unwritten_.end(), '\n'));
    hold_file_locked([&] {
        const std::optional<std::size_t> complete = without_unfinished_line(descriptor_, *file_);
        if (!complete) {
            set_aside_overlong_line();
            return false;
        }
        const std::size_t size = *complete;
        count_lines_up_to(size);
        // One write, so that the other calculator's lines go before or after these, never
        // inside.
        const ssize_t written = calls_.write(descriptor_, unwritten_.data(), unwritten_.size());
        if (written != static_cast<ssize_t>(unwritten_.size())) {
            const int error = written < 0 ? errno : ENOSPC;
            // A part of a line would join the next one: it goes, and the lines wait whole.
            if (ftruncate(descriptor_, static_cast<off_t>(size)) != 0) {
                known_size_ = 0;
                lines_in_file_ = 0;
            }
            fail_on_file("cannot write", *file_, error);
        }
        known_size_ = size + unwritten_.size();
        lines_in_file_ += new_lines;
        unwritten_.clear();
        // Trimmed once the lines are in the file, so that whichever file a kill in the middle of
        // the trim leaves holds them.
        if (lines_in_file_ > LINES_BEFORE_TRIM) {
            trim_or_say();
        }
        return true;
    });
}

void HistoryStore::count_lines_up_to(std::size_t size) {
    // The other calculator's appends since this one last looked; a file emptied under it is
    // counted afresh.
    if (size < known_size_) {
        known_size_ = 0;
        lines_in_file_ = 0;
    }
    // More than a trim leaves, and more than is worth reading to count: the trim reads the tail.
    if (size - known_size_ > LARGEST_FILE) {
        known_size_ = size;
        lines_in_file_ = LINES_BEFORE_TRIM + 1;
        return;
    }
    lines_in_file_ += count_line_ends(descriptor_, known_size_, size, *file_);
    known_size_ = size;
}

void HistoryStore::trim_or_say() {
    try {
        trim();
        said_cannot_trim_ = false;
    } catch (const std::system_error& failure) {
        // A full disk or a directory that cannot be written still lets the file grow, and may
        // not last.
        if (!said_cannot_trim_) {
            report_(std::string("calculator: the history file was not trimmed (") + failure.what() +
                    "); it is tried again with the next entry\n");
            said_cannot_trim_ = true;
        }
    }
}

void HistoryStore::trim() {
    // Under the lock every trim holds: a temporary file of the history is a killed trim's.
    remove_stale_temporaries(*file_);
    // A line another program broke goes, the others stay.
    const Tail tail = read_tail(descriptor_, KEPT_ENTRIES, *file_);
    replace_file(*file_, text_of(read_lines(tail.text).entries), calls_.rename);
    // The trimmed file is a new one, renamed over the path: the next write opens it.
    close_file();
}

void HistoryStore::set_aside_overlong_line() {
    const Tail tail = read_tail(descriptor_, KEPT_ENTRIES, *file_);
    const fs::path aside = rewrite_keeping_aside(read_lines(tail.text).entries, true);
    report_("calculator: a line of the history file " + file_->string() +
            " that never ended was left out; the file as it was is now " +
            aside.filename().string() + "\n");
}

fs::path HistoryStore::rewrite_keeping_aside(const std::vector<HistoryEntry>& good, bool overlong) {
    // The good lines go back into the file, and the file as it was stays for the user.
    const fs::path aside = keep_aside(*file_, overlong);
    replace_file(*file_, text_of(good), calls_.rename);
    close_file();
    return aside;
}

void HistoryStore::close_file() noexcept {
    if (descriptor_ >= 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
}

void HistoryStore::move_aside(const char* reason) {
    const fs::path aside = aside_name(*file_);
    if (rename(file_->c_str(), aside.c_str()) != 0) {
        fail_on_file(std::string("cannot use (") + reason + ") nor move aside", *file_, errno);
    }
    report_("calculator: the history file " + file_->string() + " could not be used (" + reason +
            "); it is now " + aside.filename().string() + ", and the history starts empty\n");
}

void HistoryStore::give_up_file(const std::system_error& failure) {
    give_up_file(failure.what());
}

void HistoryStore::give_up_file(const std::string& why) {
    close_file();
    file_.reset();
    report_("calculator: the history is kept for this session only: " + why + "\n");
}

void HistoryStore::keep_unwritten(const HistoryEntry& entry) {
    append_line(unwritten_, entry);
    // A disk full for the whole session: the newest lines wait, within the memory budget.
    std::size_t lines =
        static_cast<std::size_t>(std::count(unwritten_.begin(), unwritten_.end(), '\n'));
    std::size_t drop = 0;
    while (lines > 1 && (lines > KEPT_ENTRIES || unwritten_.size() - drop > MEMORY_BYTES)) {
        drop = unwritten_.find('\n', drop) + 1;
        --lines;
    }
    unwritten_.erase(0, drop);
}

void HistoryStore::drop_entries_beyond_budget() {
    std::size_t drop = 0;
    while (entries_.size() - drop > 1 &&
           (entries_.size() - drop > KEPT_ENTRIES || entry_bytes_ > MEMORY_BYTES)) {
        entry_bytes_ -= text_bytes(entries_[drop]);
        ++drop;
    }
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(drop));
}

} // namespace calc
