#include "i18n/translation.hpp"

#include <clocale>
#include <libintl.h>
#include <system_error>

#ifndef CALC_LOCALE_DIR
#define CALC_LOCALE_DIR ""
#endif

namespace calc {
namespace {

/// Beside the program in a build tree, as the screen-reader modules are; where it is installed
/// otherwise.
std::filesystem::path catalogue_directory() {
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (!failed) {
        const std::filesystem::path beside = program.parent_path() / "locale";
        if (std::filesystem::is_directory(beside, failed)) {
            return beside;
        }
    }
    return CALC_LOCALE_DIR;
}

} // namespace

void start_translation() {
    start_translation(catalogue_directory());
}

void start_translation(const std::filesystem::path& directory) {
    std::setlocale(LC_MESSAGES, "");
    if (!directory.empty()) {
        bindtextdomain(TEXT_DOMAIN, directory.c_str());
    }
    // Tk takes UTF-8 whatever the user's character set, and so does AT-SPI.
    bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
}

const char* translate(const char* msgid) noexcept {
    return dgettext(TEXT_DOMAIN, msgid);
}

std::string translate(const std::string& msgid) {
    return msgid.empty() ? msgid : std::string(dgettext(TEXT_DOMAIN, msgid.c_str()));
}

const char* translate_in(const char* context, const char* msgid) noexcept {
    // gettext's own pgettext: the context and the text joined by EOT make the catalogue's key.
    thread_local std::string key;
    key.assign(context).append(1, '\004').append(msgid);
    const char* found = dgettext(TEXT_DOMAIN, key.c_str());
    return found == key.c_str() ? msgid : found;
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string filled;
    const std::string_view* next = values.begin();
    while (!pattern.empty()) {
        const std::size_t mark = pattern.find("%s");
        if (mark == std::string_view::npos || next == values.end()) {
            filled.append(pattern);
            break;
        }
        filled.append(pattern.substr(0, mark)).append(*next++);
        pattern.remove_prefix(mark + 2);
    }
    return filled;
}

} // namespace calc
