// Xlib's compiled Compose table kept in the user's cache directory, so that a start maps the
// compiled table instead of parsing the locale's Compose file (half a megabyte of text for
// UTF-8 locales) while Tk opens the display.
//
// Xlib keeps such a cache only where XCOMPOSECACHE names a directory, or in ~/.compose-cache
// when that exists, and never for root or a set-id program. It takes a directory only when
// it is owned by the user and writable by no one else, and a cache file only when it is
// newer than the Compose file and younger than a day (an older one is written anew).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace calc {

/// What decides whether, and where, the calculator names a Compose cache for Xlib.
struct ComposeCacheSituation {
    std::optional<std::string> compose_cache; // the user's own XCOMPOSECACHE
    std::optional<std::string> xdg_cache_home;
    std::optional<std::string> home;
    uid_t uid = 0;
    uid_t euid = 0;
    gid_t gid = 0;
    gid_t egid = 0;
    /// ~/.compose-cache or the system's /var/cache/libx11/compose: a cache Xlib finds itself.
    bool xlib_cache_exists = false;
};

/// The directory to name in XCOMPOSECACHE: $XDG_CACHE_HOME/calculator, or ~/.cache/calculator
/// when that is unset or not absolute. None where Xlib would refuse any cache (root, set-id),
/// where the user named one or uses Xlib's own, or where no cache home is known.
std::optional<std::filesystem::path>
compose_cache_directory(const ComposeCacheSituation& situation);

/// Makes the directory and those above it that are missing, readable by the user alone, and
/// says whether Xlib would keep its cache in it: a directory owned by the user (euid) and
/// writable by no one else. Never throws: a cache that cannot be had costs only the saving.
bool prepare_compose_cache_directory(const std::filesystem::path& directory, uid_t euid) noexcept;

/// Sets XCOMPOSECACHE to the calculator's cache directory where the two above allow it.
/// Before Tk opens the display, which opens the input method and so reads the table.
void use_compose_cache() noexcept;

} // namespace calc
