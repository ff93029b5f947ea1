// The display's state pressed as the window presses it, for the tests of the display and of
// pasting alike.
#pragma once

#include "state/display_state.hpp"

#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace calc {

/// A DisplayState pressed key by key, as the window presses it.
class Display {
public:
    DisplayState state;

    /// Presses the keys of a space-separated list: "<Name>" is a key by its keysym, "√" the
    /// advanced panel's button, anything else a key that types that text.
    void press(std::string_view keys, const std::vector<HistoryEntry>& history = {}) {
        std::istringstream words{std::string(keys)};
        for (std::string word; words >> word;) {
            if (word == "\u221A") {
                state.append_symbol(word);
                continue;
            }
            const bool named = word.front() == '<' && word.back() == '>';
            const std::string keysym = named ? word.substr(1, word.size() - 2) : word;
            // A view of word itself: the key's text refers to what it is given.
            state.press_key(named ? std::string_view() : word, keysym, history);
        }
    }

    /// Undoes until there is nothing left, and says how many steps that took.
    std::size_t undo_all() {
        std::size_t steps = 0;
        while (state.can_undo()) {
            state.undo();
            ++steps;
        }
        return steps;
    }
};

} // namespace calc
