// The fixture of the history store's tests: a scratch state directory, its history file, and
// what the store said.
#pragma once

#include "scratch_directory.hpp"
#include "state/history_store.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace calc {

namespace fs = std::filesystem;

// Holds the paths a test works on and the text a store reports, with helpers that write, append to
// and read the history file directly, so that a test can compare a store's view with the bytes on
// disk. Setting up names the directory and the file but creates neither: a test calls write_file()
// or lets a store make them. Each test gets its own fixture object, so paths and report start
// anew.
class HistoryFile : public ::testing::Test {
protected:
    void SetUp() override {
        directory = root / "state" / "calculator";
        file = directory / "history";
    }
    void TearDown() override {
        // A test may have taken permissions away; they are given back here, before the scratch
        // member is destroyed.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
        if (fs::exists(directory)) {
            fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add);
        }
    }

    void write_file(const std::string& content) {
        fs::create_directories(directory);
        std::ofstream(file, std::ios::binary) << content;
    }
    void append_to_file(const std::string& content) {
        std::ofstream(file, std::ios::binary | std::ios::app) << content;
    }
    std::string file_text() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<fs::path> moved_aside() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(directory)) {
            if (entry.path().filename().string().rfind("history.bad.", 0) == 0) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
    std::size_t report_lines() const {
        const std::string text = report.str();
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    static HistoryEntry numbered(const std::string& name, std::size_t n) {
        return {name + "+" + std::to_string(n), std::to_string(n) + ".0"};
    }

    /// What the store said, one line at a time.
    struct Said {
        std::string text;
        std::string str() const { return text; }
        void str(const std::string& replaced) { text = replaced; }
        // The callback holds a pointer to this object, so the fixture's report has to outlive
        // every store given it.
        operator HistoryStore::Report() {
            return [this](const std::string& line) { text += line; };
        }
    };

    // Stays declared before root, whose initializer reads it: members are initialized in
    // declaration order.
    ScratchDirectory scratch{"history-store-test."};
    fs::path root = scratch.path();
    fs::path directory;
    fs::path file;
    Said report;
};

} // namespace calc
