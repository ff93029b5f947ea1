// The calculator as a screen reader sees it: objects for its windows, keys, display, list and
// menu, exported over AT-SPI by the ATK bridge, and the one place that decides how a text is
// announced. Tk 8.6 and 9.0 have no accessibility of their own. The window tells this unit
// only what it cannot read off the widgets itself: the keys' spoken names, the display's
// text and when it changed, which toplevel is a box.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct Tcl_Interp;

namespace calc {

class AccessibilityLayer;

class Accessibility {
public:
    /// Where the display's whole text is read: the text itself, not a copy.
    using TextSource = std::function<std::string_view()>;

    /// The layer for the main window of interp. Its module loads once the window is first
    /// mapped, and joins the accessibility tree when the desktop says assistive technology is
    /// on. Nothing (null) when NO_AT_BRIDGE=1, when Tk has accessibility of its own or when
    /// there is no session bus.
    static std::unique_ptr<Accessibility> start(Tcl_Interp* interp);
    /// Makes a layer in place of the screen-reader module, for a window under test.
    using LayerFactory = std::function<std::unique_ptr<AccessibilityLayer>(Tcl_Interp*)>;
    /// From now on start() joins the layer factory makes at once, whatever the desktop says;
    /// an empty factory gives the module back.
    static void use_layer_factory(LayerFactory factory);
    /// The layer of interp, or null when it has none.
    static Accessibility* of(Tcl_Interp* interp);
    ~Accessibility();
    Accessibility(const Accessibility&) = delete;
    Accessibility& operator=(const Accessibility&) = delete;

    /// The button at path is heard as spoken_name rather than by its label; again when its label
    /// changes.
    void register_button(const std::string& path, std::string spoken_name);
    /// The label at path is the display, showing (part of) text.
    void register_display(const std::string& path, TextSource text);
    /// The next toplevel that appears is a box titled title: an alert.
    void expect_alert(const std::string& title);
    /// Whether the screen-reader module has joined the accessibility tree: until then the
    /// window need not work out what to tell it.
    bool joined() const noexcept;
    /// The next change of the display comes from a key typed on the keyboard, which the
    /// screen reader echoes itself.
    void typed_next(bool typed);
    /// The display may have changed, or was evaluated (a result is heard even when the text
    /// stays the same): a new text is announced, unless it was typed on the keyboard.
    void display_changed(bool evaluated = false);
    /// The list at path was filled anew or its selection moved: the selected line is announced.
    void list_changed(const std::string& path);
    /// Speaks text through the screen reader, after the focus change that may come with it.
    void announce(std::string_view text);

    struct Session;

private:
    explicit Accessibility(Tcl_Interp* interp);
    std::unique_ptr<Session> session_;
};

} // namespace calc
