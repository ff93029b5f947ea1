// calc-eval: evaluates one expression per line of standard input, as the "="
// key does, and prints one line per input line: the result text, the text of
// the error box ("Kind: message"), or "ArithmeticFailure: <description>".
// It never stops early. For benchmarks, scripted checks and fuzz reproduction.
#include "engine/calc_library.hpp"

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string evaluate_line(std::string_view line) {
    try {
        return calc::evaluate_display_text(line).text;
    } catch (const std::exception& other) {
        // Not a failure the engine defines (e.g. std::bad_alloc); still one line.
        return std::string("InternalError: ") + other.what();
    }
}

/// The lines of a file, read in large blocks: a line of many megabytes then costs a memchr
/// and a copy per block, where std::getline takes several instructions per byte. Each read
/// takes what is there, and the answers so far are flushed before a read that would wait, so
/// lines typed or piped one at a time are answered as they come.
class LineReader {
public:
    LineReader(int descriptor, std::ostream& answers)
        : descriptor_(descriptor), answers_(answers), block_(1 << 20) {}

    /// The next line without its "\n"; false at the end of the input or on a read error.
    bool next(std::string& line) {
        line.clear();
        bool any = false;
        for (;;) {
            if (start_ == end_ && !fill()) {
                return any;
            }
            const char* const begin = block_.data() + start_;
            const auto* const newline =
                static_cast<const char*>(std::memchr(begin, '\n', end_ - start_));
            const char* const stop = newline != nullptr ? newline : block_.data() + end_;
            line.append(begin, stop);
            any = true;
            start_ = static_cast<std::size_t>(stop - block_.data());
            if (newline != nullptr) {
                ++start_;
                return true;
            }
        }
    }

    bool failed() const noexcept { return failed_; }

private:
    bool fill() {
        // A batch finds its next block waiting and keeps writing in large pieces; only a
        // writer that is slower than us costs a flush, and then it is the one that waits.
        if (!input_ready()) {
            answers_.flush();
        }
        ssize_t got = 0;
        do {
            got = read(descriptor_, block_.data(), block_.size());
        } while (got < 0 && errno == EINTR);
        failed_ = got < 0;
        start_ = 0;
        end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
        return end_ > 0;
    }

    bool input_ready() const {
        pollfd input{descriptor_, POLLIN, 0};
        int ready = 0;
        do {
            ready = poll(&input, 1, 0);
        } while (ready < 0 && errno == EINTR);
        // A descriptor poll cannot judge is read as before, without a flush.
        return ready != 0;
    }

    int descriptor_;
    std::ostream& answers_;
    std::vector<char> block_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool failed_ = false;
};

/// The rest of a regular file, from its read position on, mapped into memory; or nothing (not
/// a regular file, nothing left, or the mapping failed). A text of many megabytes is then read
/// where it lies: not copied, not grown a block at a time, and so as fast per byte at 10^7
/// terms as at 10^6. The read position moves to the end, as reading it all would move it.
class MappedFile {
public:
    explicit MappedFile(int descriptor) {
        struct stat status {};
        if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            return;
        }
        const off_t position = lseek(descriptor, 0, SEEK_CUR);
        if (position < 0 || position >= status.st_size) {
            return;
        }
        // Mapped from the start, since a mapping begins on a page boundary.
        size_ = static_cast<std::size_t>(status.st_size);
        void* const address =
            mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
        if (address == MAP_FAILED) {
            return;
        }
        address_ = address;
        start_ = static_cast<std::size_t>(position);
        lseek(descriptor, 0, SEEK_END);
    }
    ~MappedFile() {
        if (address_ != nullptr) {
            munmap(address_, size_);
        }
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool mapped() const noexcept { return address_ != nullptr; }
    std::string_view text() const noexcept {
        return std::string_view(static_cast<const char*>(address_), size_).substr(start_);
    }

private:
    void* address_ = nullptr;
    std::size_t size_ = 0;
    std::size_t start_ = 0;
};

void print_result(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    std::cout << evaluate_line(line) << '\n';
}

} // namespace

int main() {
    std::ios::sync_with_stdio(false);
    bool read_failed = false;
    if (const MappedFile file(STDIN_FILENO); file.mapped()) {
        // The same lines as std::getline gives: a last line without "\n" counts.
        for (std::string_view rest = file.text(); !rest.empty();) {
            const std::size_t newline = rest.find('\n');
            print_result(rest.substr(0, newline));
            rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        }
    } else {
        LineReader lines(STDIN_FILENO, std::cout);
        for (std::string line; lines.next(line);) {
            print_result(line);
        }
        read_failed = lines.failed();
    }
    std::cout.flush();
    return std::cout && !read_failed ? 0 : 1;
}
