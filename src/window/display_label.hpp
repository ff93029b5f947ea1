// The calculator's display: a label that shows a text whole, right-aligned, at the largest
// font size at which it fits the label's width, down to a smallest size; a text too wide
// even then shows its right-hand end. The label asks for the same height at every size, so
// a change of size is one redraw and never moves the keypad.
#pragma once

#include "tk/screen_scale.hpp"
#include "tk/tcl_glue.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace calc {

class DisplayFonts;

class DisplayLabel {
public:
    /// Where the label reads the text it shows: the text itself, not a copy, which may be a
    /// megabyte long.
    using TextSource = std::function<std::string_view()>;

    /// Creates the label at path (left for the caller to place), showing the variable
    /// shown_var, and shows the text.
    DisplayLabel(Tcl_Interp* interp, std::string path, std::string shown_var,
                 const ScreenScale& scale, TextSource text);
    ~DisplayLabel();
    DisplayLabel(const DisplayLabel&) = delete;
    DisplayLabel& operator=(const DisplayLabel&) = delete;

    /// Shows the text anew, in the size it fits at; called after every change of the text
    /// and of the label's width.
    void fit();
    /// Opens the font at the sizes the next key is likely to need (one more character, or
    /// one fewer), so that the key does not wait the tenths of a millisecond that opening
    /// one takes.
    void open_likely_fonts();
    /// Closes the fonts the label was measured with; called when the label goes.
    void release_fonts() noexcept;

private:
    int text_width() const;
    int full_size_pixels() const;
    void show_font(int size);
    void set_shown_text(Tcl_Obj* text);

    Tcl_Interp* interp_;
    const std::string path_;
    const std::string shown_var_;
    ScreenScale scale_;
    TextSource text_;
    CommandSet commands_;
    std::unique_ptr<DisplayFonts> fonts_;
    /// Tk's size of the label's font (points if positive, pixels if negative); 0 before it is set.
    int size_ = 0;
};

} // namespace calc
