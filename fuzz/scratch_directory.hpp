// A directory of the fuzz process's own for the files a target reads, made once and reused by
// every input: a directory per input would cost more than the reading it serves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace calc::fuzz {

class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = base_directory() + "/calc-fuzz-files.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

    /// Empties the directory, so that no input sees the files an earlier one left.
    void empty() const {
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            std::filesystem::remove_all(entry.path());
        }
    }

private:
    /// Where scripts/fuzz.sh says, which removes what a crashed process leaves; else memory
    /// where the system has a file system there: the readers' rewrites end in fsync(), which on
    /// a disk would hold each input for milliseconds.
    static std::string base_directory() {
        const char* given = std::getenv("CALC_FUZZ_FILES");
        if (given != nullptr && *given != '\0') {
            return given;
        }
        if (access("/dev/shm", W_OK | X_OK) == 0) {
            return "/dev/shm";
        }
        const char* temporary = std::getenv("TMPDIR");
        return temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
    }

    std::filesystem::path path_;
};

/// The process's scratch directory, removed when the process ends normally.
inline const ScratchDirectory& scratch_directory() {
    static const ScratchDirectory directory;
    return directory;
}

/// Writes bytes as the whole content of file.
inline void write_file(const std::filesystem::path& file, const std::uint8_t* data,
                       std::size_t size) {
    std::FILE* stream = std::fopen(file.c_str(), "wb");
    if (stream == nullptr || (size > 0 && std::fwrite(data, 1, size, stream) != size) ||
        std::fclose(stream) != 0) {
        std::perror(file.c_str());
        std::abort();
    }
}

} // namespace calc::fuzz
