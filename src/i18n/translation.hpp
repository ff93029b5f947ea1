// The texts the calculator shows and says, in the user's language: GNU gettext's catalogues of
// the program's own domain. No toolkit code, so that every layer and the screen-reader module
// can use it; the module, loaded into the same process, reads the same catalogue.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace calc {

/// The catalogues' name: po/<language>.po becomes <dir>/<language>/LC_MESSAGES/calculator.mo.
inline constexpr char TEXT_DOMAIN[] = "calculator";

/// Takes the language of messages from the environment (LC_ALL, LC_MESSAGES, LANG, LANGUAGE) and
/// nothing else: numbers stay written as the "C" locale writes them, for Tcl and the engine.
/// The catalogues are looked for beside the program in a build tree, else where it is installed.
void start_translation();
/// The same with the catalogues in directory (tests, a build tree's catalogues).
void start_translation(const std::filesystem::path& directory);

/// The text in the user's language; msgid itself where the catalogue has none.
const char* translate(const char* msgid) noexcept;
/// The same for a text that is known only at run time.
std::string translate(const std::string& msgid);
/// The text in the user's language, told apart from the same English text by its context.
const char* translate_in(const char* context, const char* msgid) noexcept;

/// pattern with each "%s" replaced by the next of values: a translation may move them, not
/// reorder them.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

} // namespace calc

// The marks xgettext looks for (po/make-pot.sh): a text to show, a text translated later, and a
// text with a context, shown now or later.
#define _(text) ::calc::translate(text)
#define N_(text) text
#define C_(context, text) ::calc::translate_in(context, text)
#define NC_(context, text) text
