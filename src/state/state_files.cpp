// Files kept between runs: found after the XDG base directories, replaced whole by a rename
// so that a crash leaves the old content or the new one, never half of either.
#include "state/state_files.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace calc {
namespace {

namespace fs = std::filesystem;

bool is_absolute_setting(const char* value) {
    return value != nullptr && value[0] == '/';
}

std::optional<fs::path> home_directory() {
    if (const char* home = std::getenv("HOME"); is_absolute_setting(home)) {
        return fs::path(home);
    }
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && is_absolute_setting(found->pw_dir)) {
        return fs::path(found->pw_dir);
    }
    return std::nullopt;
}

void write_all(int descriptor, std::string_view content, const fs::path& path) {
    while (!content.empty()) {
        const ssize_t written = write(descriptor, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail_on_file("cannot write", path, errno);
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
}

/// Reads "name=true" or "name=false" into flag; anything else leaves it.
void read_flag(std::string_view line, std::string_view name, bool& flag) {
    if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
        line[name.size()] != '=') {
        return;
    }
    const std::string_view value = line.substr(name.size() + 1);
    if (value == "true" || value == "false") {
        flag = value == "true";
    }
}

constexpr std::string_view ADVANCED_PANEL_KEY = "advanced_panel_open";
constexpr std::string_view KEEP_ON_TOP_KEY = "keep_on_top";
/// A state file is a few dozen bytes; more than this is not one.
constexpr std::size_t LARGEST_STATE_FILE = 64 * 1024;

} // namespace

void fail_on_file(const std::string& what, const fs::path& path, int error) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

std::optional<fs::path> state_directory() {
    // The XDG base directory rules: a relative path in the variable is to be ignored.
    if (const char* state = std::getenv("XDG_STATE_HOME"); is_absolute_setting(state)) {
        return fs::path(state) / "calculator";
    }
    const std::optional<fs::path> home = home_directory();
    if (!home) {
        return std::nullopt;
    }
    return *home / ".local" / "state" / "calculator";
}

void make_state_directory(const fs::path& directory) {
    fs::path partial;
    for (const fs::path& part : directory) {
        partial /= part;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            fail_on_file("cannot create the directory", partial, errno);
        }
    }
    struct stat status {};
    if (stat(directory.c_str(), &status) != 0) {
        fail_on_file("cannot find the directory", directory, errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        fail_on_file("not a directory:", directory, ENOTDIR);
    }
}

fs::path link_target(const fs::path& file) {
    // As many links as the system itself follows in one path.
    constexpr int MOST_LINKS = 40;
    fs::path target = file;
    std::error_code error;
    for (int link = 0; link < MOST_LINKS && fs::is_symlink(fs::symlink_status(target, error));
         ++link) {
        const fs::path next = fs::read_symlink(target, error);
        if (error) {
            break;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

namespace {

/// Between a file's name and mkostemp's six characters in the name of its replacement while it
/// is written: no name a user would give a file of their own beside it ("history.backup").
constexpr char TEMPORARY_INFIX[] = ".tmp-";

bool is_temporary_name(const std::string& name, const std::string& prefix) {
    constexpr std::size_t TEMPORARY_SUFFIX = 6; // mkostemp's XXXXXX
    return name.size() == prefix.size() + TEMPORARY_SUFFIX && name.starts_with(prefix) &&
           name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                  prefix.size()) == std::string::npos;
}

} // namespace

void remove_stale_temporaries(const fs::path& file) {
    const fs::path target = link_target(file);
    const std::string prefix = target.filename().string() + TEMPORARY_INFIX;
    std::error_code error;
    for (fs::directory_iterator entry(target.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        if (is_temporary_name(entry->path().filename().string(), prefix) &&
            entry->is_regular_file(ignored)) {
            fs::remove(entry->path(), ignored);
        }
    }
}

OpenedFile open_regular_file(const fs::path& file, int flags, mode_t mode,
                             const OpenCall& open_call) {
    OpenedFile opened;
    const int all_flags = flags | O_NONBLOCK | O_CLOEXEC;
    opened.descriptor =
        open_call ? open_call(file.c_str(), all_flags, mode) : open(file.c_str(), all_flags, mode);
    if (opened.descriptor < 0) {
        opened.error = errno;
        return opened;
    }
    struct stat status {};
    const bool regular = fstat(opened.descriptor, &status) == 0 && S_ISREG(status.st_mode);
    const int status_flags = regular ? fcntl(opened.descriptor, F_GETFL) : -1;
    // Reads and writes of a regular file then wait as usual.
    if (status_flags < 0 || fcntl(opened.descriptor, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
        opened.error = regular ? errno : 0;
        opened.not_regular = !regular;
        close(opened.descriptor);
        opened.descriptor = -1;
    }
    return opened;
}

void replace_file(const fs::path& given, std::string_view content, const RenameCall& rename_call) {
    // A link into a synced folder stays a link: the file it names is replaced, in its directory.
    const fs::path file = link_target(given);
    std::string temporary = file.string() + TEMPORARY_INFIX + "XXXXXX";
    int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        fail_on_file("cannot create a file beside", file, errno);
    }
    try {
        write_all(descriptor, content, temporary);
        // On disk before the rename, or a crash could leave the new name on empty blocks.
        if (fsync(descriptor) != 0) {
            fail_on_file("cannot write", temporary, errno);
        }
        const int closing = std::exchange(descriptor, -1);
        if (close(closing) != 0) {
            fail_on_file("cannot write", temporary, errno);
        }
        const int renamed = rename_call ? rename_call(temporary.c_str(), file.c_str())
                                        : rename(temporary.c_str(), file.c_str());
        if (renamed != 0) {
            fail_on_file("cannot replace", file, errno);
        }
    } catch (...) {
        if (descriptor >= 0) {
            close(descriptor);
        }
        unlink(temporary.c_str());
        throw;
    }
}

WindowState read_window_state(const fs::path& file,
                              const std::function<void(const std::string& line)>& report) {
    WindowState state;
    // Read with the system's calls: a file stream would cost the program the standard
    // streams' locale, in memory, at every start.
    std::vector<char> content(LARGEST_STATE_FILE);
    std::size_t length = 0;
    const OpenedFile opened = open_regular_file(file, O_RDONLY, 0);
    const int descriptor = opened.descriptor;
    if (opened.not_regular && report) {
        report("calculator: the window's state was not read: " + file.string() +
               " is not a regular file\n");
    }
    if (descriptor >= 0) {
        ssize_t got = 0;
        while (length < content.size() &&
               (got = read(descriptor, content.data() + length, content.size() - length)) > 0) {
            length += static_cast<std::size_t>(got);
        }
        close(descriptor);
    }
    std::string_view rest(content.data(), length);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        read_flag(line, ADVANCED_PANEL_KEY, state.advanced_panel_open);
        read_flag(line, KEEP_ON_TOP_KEY, state.keep_on_top);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return state;
}

void write_window_state(const fs::path& file, const WindowState& state) {
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    replace_file(file, std::string(ADVANCED_PANEL_KEY) + "=" + flag(state.advanced_panel_open) +
                           "\n" + std::string(KEEP_ON_TOP_KEY) + "=" + flag(state.keep_on_top) +
                           "\n");
}

} // namespace calc
