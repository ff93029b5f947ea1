/*
 * Points Xlib at a per-user directory for its compiled Compose table by setting XCOMPOSECACHE in
 * this process's environment. The environment and ids are first gathered into one snapshot, the
 * directory is chosen from that snapshot alone, and only then is the disk changed. A refusal or
 * failure at either step leaves the variable as it was, so startup goes on without the cache.
 */
#include "tk/compose_cache.hpp"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace calc {
namespace {

// Where Xlib looks by itself (libX11's XIM_HOME_CACHE_DIR and XIM_GLOBAL_CACHE_DIR).
constexpr const char* XLIB_HOME_CACHE = "/.compose-cache";
constexpr const char* XLIB_SYSTEM_CACHE = "/var/cache/libx11/compose";

// A variable set to nothing gives an empty string, not nullopt, so an empty XCOMPOSECACHE still
// counts as the user's own choice.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

// Follows symbolic links; a failed stat, even for lack of permission, counts as absent.
bool exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

ComposeCacheSituation current_situation() {
    ComposeCacheSituation situation;
    situation.compose_cache = environment("XCOMPOSECACHE");
    situation.xdg_cache_home = environment("XDG_CACHE_HOME");
    situation.home = environment("HOME");
    situation.uid = getuid();
    situation.euid = geteuid();
    situation.gid = getgid();
    situation.egid = getegid();
    situation.xlib_cache_exists =
        exists(XLIB_SYSTEM_CACHE) || (situation.home && exists(*situation.home + XLIB_HOME_CACHE));
    return situation;
}

/// The XDG base directory rule: a relative or empty value is to be ignored.
std::optional<std::filesystem::path> cache_home(const ComposeCacheSituation& situation) {
    if (situation.xdg_cache_home && situation.xdg_cache_home->starts_with('/')) {
        return std::filesystem::path(*situation.xdg_cache_home);
    }
    if (situation.home && situation.home->starts_with('/')) {
        return std::filesystem::path(*situation.home) / ".cache";
    }
    return std::nullopt;
}

/// Xlib reads XCOMPOSECACHE, and writes a cache, only for a user who is not root and a program
/// that is not set-id.
bool xlib_keeps_caches_for(const ComposeCacheSituation& situation) {
    return situation.euid != 0 && situation.uid == situation.euid &&
           situation.gid == situation.egid;
}

} // namespace

std::optional<std::filesystem::path>
compose_cache_directory(const ComposeCacheSituation& situation) {
    if (situation.compose_cache || situation.xlib_cache_exists ||
        !xlib_keeps_caches_for(situation)) {
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> home = cache_home(situation);
    if (!home) {
        return std::nullopt;
    }
    return *home / "calculator";
}

bool prepare_compose_cache_directory(const std::filesystem::path& directory, uid_t euid) noexcept {
    try {
        std::filesystem::path partial;
        // Goes from the root down: "/", "/home" and so on. EEXIST passes for a plain file too,
        // which the stat below turns down.
        for (const std::filesystem::path& part : directory) {
            partial /= part;
            if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
        struct stat status {};
        // Checks the last directory only, since it may predate this run with another owner or
        // mode: 0755 passes, 0775 fails on the group's write bit.
        return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
               status.st_uid == euid && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

void use_compose_cache() noexcept {
    try {
        const std::optional<std::filesystem::path> directory =
            compose_cache_directory(current_situation());
        if (directory && prepare_compose_cache_directory(*directory, geteuid())) {
            // setenv copies the path, so it outlives directory; the 0 keeps a value already set.
            setenv("XCOMPOSECACHE", directory->c_str(), 0);
        }
    } catch (const std::exception&) {
        // Without the cache Xlib parses the table as it always has.
    }
}

} // namespace calc
