// Where the calculator keeps what it remembers between runs, how a file there is replaced
// whole, and the small file of the window's own state. No toolkit code.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace calc {

/// $XDG_STATE_HOME/calculator, or ~/.local/state/calculator when that is unset or not an
/// absolute path; nothing when no home directory can be found either.
std::optional<std::filesystem::path> state_directory();

/// Makes directory and any missing parents, each new one with mode 0700; throws
/// std::system_error when that fails or a part of the path is not a directory.
void make_state_directory(const std::filesystem::path& directory);

/// Replaces the file's content by writing a temporary file beside it and renaming it over the
/// file, so that a reader sees the old content or the new, whole; throws std::system_error.
void replace_file(const std::filesystem::path& file, std::string_view content);

/// What the window remembers of itself between runs.
struct WindowState {
    bool advanced_panel_open = false;
    bool keep_on_top = false;
    bool operator==(const WindowState&) const = default;
};

/// Reads the window state file leniently: lines it does not know are ignored, and a file that
/// is missing or cannot be read gives the defaults. Never throws but std::bad_alloc.
WindowState read_window_state(const std::filesystem::path& file);

/// Writes the window state file with replace_file; throws std::system_error.
void write_window_state(const std::filesystem::path& file, const WindowState& state);

} // namespace calc
