// Where the calculator asks Xlib to keep its compiled Compose table, decided from the
// environment and the process's ids, and the directory made for it.
#include "scratch_directory.hpp"
#include "tk/compose_cache.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the choice of a directory for the Compose cache, then its preparation on a real disk. The
// choice is tested from plain data: each case takes this ordinary user, whose real and effective
// ids agree and are not root's, changes what it is about and compares the path, or none. The
// preparation runs as one sequence on a single directory, whose mode each step takes over from the
// step before.
calc::ComposeCacheSituation user_with_home() {
    calc::ComposeCacheSituation situation;
    situation.home = "/home/ada";
    situation.uid = situation.euid = 1000;
    situation.gid = situation.egid = 1000;
    return situation;
}

TEST(ComposeCacheDirectory, IsTheUsersCacheHomeWhereXlibWouldKeepACacheAndNoneIsChosen) {
    using Change = void (*)(calc::ComposeCacheSituation&);
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing.
        Change change;
        // Empty where no directory is to be chosen and Xlib is left to itself.
        std::optional<std::filesystem::path> directory;
    };
    const Case cases[] = {
        {"a user with a home", [](calc::ComposeCacheSituation&) {}, "/home/ada/.cache/calculator"},
        {"XDG_CACHE_HOME", [](calc::ComposeCacheSituation& s) { s.xdg_cache_home = "/var/c"; },
         "/var/c/calculator"},
        {"a relative XDG_CACHE_HOME is ignored",
         [](calc::ComposeCacheSituation& s) { s.xdg_cache_home = "cache"; },
         "/home/ada/.cache/calculator"},
        {"an empty XDG_CACHE_HOME is ignored",
         [](calc::ComposeCacheSituation& s) { s.xdg_cache_home = ""; },
         "/home/ada/.cache/calculator"},
        {"no HOME, but XDG_CACHE_HOME",
         [](calc::ComposeCacheSituation& s) {
             s.home.reset();
             s.xdg_cache_home = "/var/c";
         },
         "/var/c/calculator"},
        {"no cache home at all", [](calc::ComposeCacheSituation& s) { s.home.reset(); },
         std::nullopt},
        {"a relative HOME", [](calc::ComposeCacheSituation& s) { s.home = "ada"; }, std::nullopt},
        {"the user's own XCOMPOSECACHE",
         [](calc::ComposeCacheSituation& s) { s.compose_cache = "/tmp/mine"; }, std::nullopt},
        {"an empty XCOMPOSECACHE is the user's too",
         [](calc::ComposeCacheSituation& s) { s.compose_cache = ""; }, std::nullopt},
        {"a cache Xlib finds by itself",
         [](calc::ComposeCacheSituation& s) { s.xlib_cache_exists = true; }, std::nullopt},
        // Xlib reads no cache for root, nor for a program running set-user-id or set-group-id.
        {"root",
         [](calc::ComposeCacheSituation& s) {
             // Real and effective ids change together, so the case is refused for being root and
             // not for a mismatch, which the two cases after it cover.
             s.uid = s.euid = 0;
             s.gid = s.egid = 0;
         },
         std::nullopt},
        {"set-user-id", [](calc::ComposeCacheSituation& s) { s.euid = 1001; }, std::nullopt},
        {"set-group-id", [](calc::ComposeCacheSituation& s) { s.egid = 1001; }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so no change carries over into the next.
        calc::ComposeCacheSituation situation = user_with_home();
        c.change(situation);
        EXPECT_EQ(calc::compose_cache_directory(situation), c.directory);
    }
}

// The mask keeps the set-user-id, set-group-id and sticky bits too, so a comparison with 0700 also
// fails if one of them is set. If stat fails, the zeroed status gives 0 after the failure is
// recorded.
mode_t permissions(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(ComposeCacheDirectory, IsMadeForItsOwnerAloneAndRefusedWhereOthersMayWrite) {
    const calc::ScratchDirectory scratch("calc-compose-cache-");
    const std::filesystem::path cache_home = scratch.path() / "cache";
    const std::filesystem::path directory = cache_home / "calculator";
    // Neither the cache home nor the directory in it exists yet, so this one call has to make
    // both.
    EXPECT_TRUE(calc::prepare_compose_cache_directory(directory, geteuid()));
    EXPECT_EQ(permissions(cache_home), 0700U);
    EXPECT_EQ(permissions(directory), 0700U);
    // Made already: taken as it is.
    EXPECT_TRUE(calc::prepare_compose_cache_directory(directory, geteuid()));
    // Xlib would neither read nor write a cache there; its mode is the user's to choose.
    ASSERT_EQ(chmod(directory.c_str(), 0770), 0);
    EXPECT_FALSE(calc::prepare_compose_cache_directory(directory, geteuid()));
    // The refusal leaves the mode alone instead of tightening it to 0700.
    EXPECT_EQ(permissions(directory), 0770U);
    // Owned by someone else.
    ASSERT_EQ(chmod(directory.c_str(), 0700), 0);
    // The mode is back at 0700, so the owner is the only reason left to refuse. Asking for another
    // id stands in for a change of owner, which would take privileges.
    EXPECT_FALSE(calc::prepare_compose_cache_directory(directory, geteuid() + 1));
    // A file in its place, and a place that cannot be made.
    const std::filesystem::path file = scratch.path() / "file";
    { std::ofstream{file}; }
    EXPECT_FALSE(calc::prepare_compose_cache_directory(file, geteuid()));
    // The parent is a regular file, so no directory can be made below it. The failure has to come
    // back as false, since an exception would fail the test.
    EXPECT_FALSE(calc::prepare_compose_cache_directory(file / "calculator", geteuid()));
}

} // namespace
