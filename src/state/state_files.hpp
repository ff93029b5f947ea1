// Where the calculator keeps what it remembers between runs, how a file there is replaced
// whole, and the small file of the window's own state. No toolkit code.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace calc {

/// Throws std::system_error for errno error, with what could not be done to path and the path:
/// "cannot write /home/user/.local/state/calculator/history".
[[noreturn]] void fail_on_file(const std::string& what, const std::filesystem::path& path,
                               int error);

/// $XDG_STATE_HOME/calculator, or ~/.local/state/calculator when that is unset or not an
/// absolute path; nothing when no home directory can be found either.
std::optional<std::filesystem::path> state_directory();

/// Makes directory and any missing parents, each new one with mode 0700; throws
/// std::system_error when that fails or a part of the path is not a directory.
void make_state_directory(const std::filesystem::path& directory);

/// rename(2) as a test may stand in for it.
using RenameCall = std::function<int(const char* from, const char* to)>;

/// Replaces the file's content by writing a temporary file beside it and renaming it over the
/// file, so that a reader sees the old content or the new, whole; throws std::system_error. A
/// symbolic link stays one: its target is replaced, beside the target.
void replace_file(const std::filesystem::path& file, std::string_view content,
                  const RenameCall& rename_call = {});

/// The file a path names once its symbolic links are followed, or the path itself when it is none;
/// a link to nothing gives where its target would be.
std::filesystem::path link_target(const std::filesystem::path& file);

/// Removes the temporary files replace_file leaves beside file when it is killed: regular files
/// named as the file, a dot and the six letters or digits mkostemp puts there. The caller holds
/// the lock that every replace_file of the file is made under, so that none is still being
/// written.
void remove_stale_temporaries(const std::filesystem::path& file);

/// open(2) as a test may stand in for it.
using OpenCall = std::function<int(const char* path, int flags, mode_t mode)>;

/// A file opened by open_regular_file.
struct OpenedFile {
    /// The descriptor, or -1.
    int descriptor = -1;
    /// open()'s errno when it failed.
    int error = 0;
    /// The path names a FIFO, a device or a socket, which is never opened.
    bool not_regular = false;
};

/// Opens file as open(2) does with flags and mode, but never waits: a FIFO or a device (a
/// terminal, a tape) would hold the program before its window, so only a regular file is taken.
OpenedFile open_regular_file(const std::filesystem::path& file, int flags, mode_t mode,
                             const OpenCall& open_call = {});

/// What the window remembers of itself between runs.
struct WindowState {
    bool advanced_panel_open = false;
    bool keep_on_top = false;
    bool operator==(const WindowState&) const = default;
};

/// Reads the window state file leniently: lines it does not know are ignored, and a file that
/// is missing or cannot be read gives the defaults; a path that names no regular file is told to
/// report, one line. Never throws but std::bad_alloc.
WindowState read_window_state(const std::filesystem::path& file,
                              const std::function<void(const std::string& line)>& report = {});

/// Writes the window state file with replace_file; throws std::system_error.
void write_window_state(const std::filesystem::path& file, const WindowState& state);

} // namespace calc
