// The history file. Each entry is one line added by one write() on an O_APPEND descriptor, so
// that two calculators never interleave within a line; a last line without its end is one
// whose write never finished. Appends and trims hold flock() on the file, and after taking it
// check that the path still names the file they hold, since a trim by the other calculator
// renames a new file over the old.
#include "history_store.hpp"

#include "state_files.hpp"
#include "utf8_text.hpp"

#include <cerrno>
#include <chrono>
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

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

/// The line that stands for entry in the file, or nothing for one the reader would refuse
/// (a TAB or line end inside it, text that is not UTF-8) or that is longer than a line may be.
std::optional<std::string> line_of(const HistoryEntry& entry) {
    const auto fits = [](const std::string& text) {
        return text.find_first_of("\t\n") == std::string::npos && is_valid_utf8(text);
    };
    if (entry.expression.size() + entry.result.size() + 2 > HistoryStore::LONGEST_LINE ||
        !fits(entry.expression) || !fits(entry.result)) {
        return std::nullopt;
    }
    return entry.expression + '\t' + entry.result + '\n';
}

/// What a history file holds: its complete lines read as entries, or why it cannot be used.
struct FileContent {
    std::vector<HistoryEntry> entries;
    std::size_t lines = 0;
    const char* problem = nullptr;
};

/// Reads the complete lines of a history file. Strictly, the rules a file must keep; else
/// leniently, keeping the lines that keep them, for a trim that must not lose good lines.
FileContent read_lines(std::string_view content, bool strictly) {
    FileContent file;
    if (content.size() > HistoryStore::LARGEST_FILE) {
        file.problem = "it is longer than 1 MiB";
        return file;
    }
    // A last line without its end was never written whole.
    content = content.substr(0, content.rfind('\n') + 1);
    if (strictly && !is_valid_utf8(content)) {
        file.problem = "it is not UTF-8 text";
        return file;
    }
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        const std::string_view line = content.substr(0, end);
        content.remove_prefix(end + 1);
        ++file.lines;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || (!strictly && !is_valid_utf8(line))) {
            if (strictly) {
                file.problem = "a line has no TAB";
                return file;
            }
            continue;
        }
        file.entries.push_back(
            {std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    }
    return file;
}

std::string read_all(int descriptor, const fs::path& path) {
    std::string content;
    // One byte past the limit is enough to know the file is too long.
    std::vector<char> block(64 * 1024);
    while (content.size() <= HistoryStore::LARGEST_FILE) {
        const ssize_t got =
            pread(descriptor, block.data(), block.size(), static_cast<off_t>(content.size()));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot read", path, errno);
        }
        if (got == 0) {
            break;
        }
        content.append(block.data(), static_cast<std::size_t>(got));
    }
    return content;
}

/// Holds flock() on the store's descriptor for as long as it lives, or until it is closed.
class FileLock {
public:
    FileLock(const int& descriptor, const fs::path& path) : descriptor_(descriptor) {
        while (flock(descriptor_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                fail("cannot lock", path, errno);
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

std::size_t file_size(int descriptor, const fs::path& path) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        fail("cannot read", path, errno);
    }
    return static_cast<std::size_t>(status.st_size);
}

/// Cuts a last line that has no line end, the remains of a write that never finished, so that
/// the next line does not join it; gives the new size.
std::size_t without_unfinished_line(int descriptor, std::size_t size, const fs::path& path) {
    const auto read_at = [&](char* into, std::size_t start, std::size_t count) {
        if (pread(descriptor, into, count, static_cast<off_t>(start)) !=
            static_cast<ssize_t>(count)) {
            fail("cannot read", path, errno);
        }
    };
    char last = '\n';
    if (size > 0) {
        read_at(&last, size - 1, 1);
    }
    if (last == '\n') {
        return size;
    }
    std::size_t complete = 0;
    std::vector<char> block(4096);
    for (std::size_t end = size; end > 0 && complete == 0;) {
        const std::size_t start = end > block.size() ? end - block.size() : 0;
        read_at(block.data(), start, end - start);
        for (std::size_t i = end - start; i > 0 && complete == 0; --i) {
            if (block[i - 1] == '\n') {
                complete = start + i;
            }
        }
        end = start;
    }
    if (ftruncate(descriptor, static_cast<off_t>(complete)) != 0) {
        fail("cannot write", path, errno);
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

/// Opens, creates or reopening fails this many times in a row only when something keeps
/// replacing the file faster than it can be locked.
constexpr int ATTEMPTS = 8;

} // namespace

HistoryStore::HistoryStore(fs::path directory, Report report)
    : file_(directory / "history"), report_(std::move(report)) {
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

void HistoryStore::add(HistoryEntry entry) {
    const std::optional<std::string> line = line_of(entry);
    entries_.push_back(std::move(entry));
    if (entries_.size() > KEPT_ENTRIES) {
        entries_.erase(entries_.begin());
    }
    if (!file_ || !line) {
        return;
    }
    try {
        append(*line);
    } catch (const std::system_error& failure) {
        give_up_file(failure);
    }
}

void HistoryStore::clear() {
    entries_.clear();
    if (!file_) {
        return;
    }
    try {
        // Under the lock, so that the other calculator's trim does not rename over the empty file.
        open_current();
        const FileLock lock(descriptor_, *file_);
        replace_file(*file_, "");
        lines_in_file_ = 0;
    } catch (const std::system_error& failure) {
        give_up_file(failure);
    }
    close_file();
}

void HistoryStore::load() {
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        if (!open_file()) {
            move_aside("it cannot be opened");
            continue;
        }
        const FileLock lock(descriptor_, *file_);
        if (!names_same_file(descriptor_, *file_)) {
            close_file();
            continue;
        }
        FileContent content;
        try {
            content = read_lines(read_all(descriptor_, *file_), true);
        } catch (const std::system_error&) {
            content.problem = "it cannot be read";
        }
        if (content.problem != nullptr) {
            move_aside(content.problem);
            close_file();
            continue;
        }
        lines_in_file_ = content.lines;
        entries_ = std::move(content.entries);
        if (entries_.size() > KEPT_ENTRIES) {
            entries_.erase(entries_.begin(),
                           entries_.end() - static_cast<std::ptrdiff_t>(KEPT_ENTRIES));
        }
        return;
    }
    fail("cannot keep hold of", *file_, EAGAIN);
}

bool HistoryStore::open_file() {
    close_file();
    descriptor_ = open(file_->c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor_ >= 0) {
        return true;
    }
    const int error = errno;
    // A file that is there but cannot be opened is the file's fault; anything else is the
    // directory's.
    struct stat status {};
    if (lstat(file_->c_str(), &status) == 0 && error != ENOSPC && error != EROFS) {
        return false;
    }
    fail("cannot open", *file_, error);
}

void HistoryStore::open_current() {
    if (descriptor_ < 0 || !names_same_file(descriptor_, *file_)) {
        // The directory may have gone too; it is made again as at the start.
        make_state_directory(file_->parent_path());
        if (!open_file()) {
            fail("cannot open", *file_, EACCES);
        }
    }
}

void HistoryStore::append(const std::string& line) {
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        open_current();
        const FileLock lock(descriptor_, *file_);
        if (!names_same_file(descriptor_, *file_)) {
            continue;
        }
        const std::size_t size =
            without_unfinished_line(descriptor_, file_size(descriptor_, *file_), *file_);
        if (lines_in_file_ >= LINES_BEFORE_TRIM || size + line.size() > LARGEST_FILE) {
            trim(line.size());
            continue;
        }
        // One write, so that the other calculator's lines go before or after it, never inside.
        const ssize_t written = write(descriptor_, line.data(), line.size());
        if (written != static_cast<ssize_t>(line.size())) {
            const int error = written < 0 ? errno : ENOSPC;
            // A part of a line would join the next one: it goes.
            if (ftruncate(descriptor_, static_cast<off_t>(size)) != 0) {
                fail("cannot write", *file_, errno);
            }
            fail("cannot write", *file_, error);
        }
        ++lines_in_file_;
        return;
    }
    fail("cannot keep hold of", *file_, EAGAIN);
}

void HistoryStore::trim(std::size_t room) {
    // Leniently: a line another program broke goes, the others stay.
    const FileContent content = read_lines(read_all(descriptor_, *file_), false);
    std::size_t first = content.entries.size();
    std::size_t bytes = room;
    while (first > 0 && content.entries.size() - first < KEPT_ENTRIES) {
        const HistoryEntry& entry = content.entries[first - 1];
        const std::size_t line = entry.expression.size() + entry.result.size() + 2;
        if (bytes + line > LARGEST_FILE) {
            break;
        }
        bytes += line;
        --first;
    }
    std::string kept;
    kept.reserve(bytes);
    for (std::size_t i = first; i < content.entries.size(); ++i) {
        kept += content.entries[i].expression + '\t' + content.entries[i].result + '\n';
    }
    replace_file(*file_, kept);
    lines_in_file_ = content.entries.size() - first;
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
        fail(std::string("cannot use (") + reason + ") nor move aside", *file_, errno);
    }
    report_("calculator: the history file " + file_->string() + " could not be used (" + reason +
            "); it is now " + aside.filename().string() + ", and the history starts empty\n");
}

void HistoryStore::give_up_file(const std::system_error& failure) {
    close_file();
    file_.reset();
    report_(std::string("calculator: the history is kept for this session only: ") +
            failure.what() + "\n");
}

} // namespace calc
