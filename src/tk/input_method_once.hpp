// Tk opening the display's X input method once instead of three times.
//
// Tk 8.6.13 and 9.0 open the display (inside Tk_Init) by opening an input method, then
// registering for Xlib's call when an input method server appears. Xlib's registration
// opens an input method of its own to see whether one is there, closes it, and calls Tk
// back at once; Tk's callback opens a third and drops the first, which stays open. Where no
// input method server is configured, each opening parses the locale's Compose table anew
// (half of all instructions to the first map on Tk 8.6), and only where Xlib keeps a cache
// (a user who is not root, see compose_cache.hpp) do the later ones map it instead.
//
// While a guard below lives, a registration made after an input method was opened on the same
// display is answered as done without Xlib: the callback would only have replaced that input
// method by an equal one. Where none could be opened (an input method server named by
// XMODIFIERS that is not running yet) the registration goes to Xlib, and Tk gets its input
// method when the server comes, as before. Outside the guard both calls go to Xlib untouched.
#pragma once

namespace calc {

/// Lives around Tk_Init, the one place Tk opens a display for this program.
class SingleInputMethodOpening {
public:
    SingleInputMethodOpening() noexcept;
    ~SingleInputMethodOpening();
    SingleInputMethodOpening(const SingleInputMethodOpening&) = delete;
    SingleInputMethodOpening& operator=(const SingleInputMethodOpening&) = delete;
};

} // namespace calc
