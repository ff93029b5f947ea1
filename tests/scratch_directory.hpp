// A test's own directory under the temporary directory, so that tests never meet each other's
// files or the user's; it goes, with everything in it, when the test is done.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <system_error>

namespace calc {

class ScratchDirectory {
public:
    /// A new directory named `prefix` and six random characters, readable by its owner alone.
    explicit ScratchDirectory(const std::string& prefix) {
        std::string name = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (mkdtemp(name.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), name);
        }
        path_ = name;
    }
    ~ScratchDirectory() {
        // A directory left behind means a test made it unremovable: its failure, not a crash.
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        if (error) {
            ADD_FAILURE() << "cannot remove " << path_ << ": " << error.message();
        }
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace calc
