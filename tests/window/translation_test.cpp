// The window in other languages: no text that misses the catalogue (in a pseudo-language that
// brackets every text, a bare one stands out), German and French as their users read and hear
// them, and every translated label whole in the room the window has for it.
#include "accessibility/spoken_text.hpp"
#include "i18n/translation.hpp"
#include "window/history_window.hpp"
#include "window/whole_text.hpp"
#include "window_fixture.hpp"

#include <clocale>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace window_test {
namespace {

/// The test-only language in which every text is its English one in brackets.
constexpr const char* PSEUDO_LANGUAGE = "xx";

bool bracketed(std::string_view text) {
    return text.starts_with("\u27E6") && text.ends_with("\u27E7");
}

std::vector<std::string> catalogue_languages() {
    std::istringstream words(CALC_LANGUAGES);
    std::vector<std::string> languages;
    for (std::string language; words >> language;) {
        languages.push_back(language);
    }
    return languages;
}

/// Messages in one language for as long as it lives, from the build tree's catalogues; the C
/// locale's English again after.
class Language {
public:
    explicit Language(const char* language) {
        calc::start_translation(CALC_CATALOGUE_DIR);
        setenv("LANGUAGE", language, 1);
        // gettext reads LANGUAGE only where messages are in a locale other than "C", and from
        // glibc 2.41 on other than "C.UTF-8" too: the German one the test command makes serves.
        for (const char* locale : {"de_DE.UTF-8", "en_US.UTF-8", "C.UTF-8"}) {
            if (std::setlocale(LC_MESSAGES, locale) != nullptr &&
                std::string_view(calc::translate("Copy")) != "Copy") {
                usable_ = true;
                return;
            }
        }
    }
    ~Language() {
        unsetenv("LANGUAGE");
        std::setlocale(LC_MESSAGES, "C");
    }
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;

    bool usable() const { return usable_; }

private:
    bool usable_ = false;
};

/// A text on the screen and where it is.
struct Shown {
    std::string where;
    std::string text;
};

class Translated : public Window {
protected:
    /// The texts of path and the widgets in it: window titles, texts of buttons and labels,
    /// menu entries. Keys show digits and marks, the display the expression: not for a
    /// catalogue.
    void collect_texts(const std::string& path, std::vector<Shown>& shown) {
        if (path == gui->buttons_frame || path == gui->advanced_frame || path == gui->display) {
            return;
        }
        const std::string widget_class = call({"winfo", "class", path});
        // A menu that cannot be torn off shows no title.
        if (call({"winfo", "toplevel", path}) == path && widget_class != "Menu") {
            shown.push_back({path + " title", call({"wm", "title", path})});
        }
        if (widget_class == "Menu") {
            const std::string last = call({path, "index", "end"});
            for (int entry = 0; entry <= std::stoi(last); ++entry) {
                const std::string index = std::to_string(entry);
                if (call({path, "type", index}) != "separator") {
                    shown.push_back(
                        {path + " entry " + index, call({path, "entrycget", index, "-label"})});
                }
            }
        } else if (widget_class == "Button" || widget_class == "Label") {
            shown.push_back({path, call({path, "cget", "-text"})});
        }
        for (const std::string& child : children(path)) {
            collect_texts(child, shown);
        }
    }

    /// The error box's title and message for expression, and the Paste box's when the
    /// clipboard is empty.
    std::vector<Shown> box_texts(const std::string& expression) {
        std::vector<Shown> shown;
        set_display(expression);
        answer_next_box();
        click("=");
        shown.push_back({"error box title", call({"set", "::title"})});
        shown.push_back({"error box message", call({"set", "::message"})});
        script("clipboard clear");
        answer_next_box();
        gui->paste_clipboard();
        shown.push_back({"paste box title", call({"set", "::title"})});
        shown.push_back({"paste box message", call({"set", "::message"})});
        return shown;
    }

    /// The mode button's text in the wide window too.
    void click_mode_button_and_collect(std::vector<Shown>& shown) {
        call({gui->mode_btn, "invoke"});
        shown.push_back({gui->mode_btn + " wide", call({gui->mode_btn, "cget", "-text"})});
        call({gui->mode_btn, "invoke"});
    }

    /// widget shows all of what it asks for, inside its window.
    void expect_whole(const std::string& widget, const std::string& window) {
        SCOPED_TRACE(widget + ": " + call({widget, "cget", "-text"}));
        const auto pixels = [&](const char* what, const std::string& path) {
            return std::stoi(call({"winfo", what, path}));
        };
        ASSERT_EQ(call({"winfo", "ismapped", widget}), "1");
        EXPECT_GE(pixels("width", widget), pixels("reqwidth", widget));
        EXPECT_GE(pixels("rootx", widget), pixels("rootx", window));
        EXPECT_LE(pixels("rootx", widget) + pixels("width", widget),
                  pixels("rootx", window) + pixels("width", window));
    }

    /// The History window with its question asked, after one "=".
    const calc::HistoryWindow& history_asking() {
        set_display("7*6");
        click("=");
        gui->toggle_history();
        const calc::HistoryWindow& history = gui->history_window();
        call({history.clear_button, "invoke"});
        script("update");
        return history;
    }
};

TEST_F(Translated, NoTextOnScreenOrSpokenMissesTheCatalogue) {
    const Language pseudo(PSEUDO_LANGUAGE);
    if (!pseudo.usable()) {
        GTEST_SKIP() << "no locale in which gettext reads LANGUAGE";
    }
    restart();
    std::vector<Shown> shown;
    collect_texts(".", shown);
    collect_texts(gui->display_menu, shown);
    click_mode_button_and_collect(shown);
    for (Shown& box : box_texts("5/0")) {
        // The engine's kind of failure is shown by its own name; its sentence is translated.
        const std::size_t sentence = box.text.find(": ");
        if (box.where == "error box message" && sentence != std::string::npos) {
            box.text.erase(0, sentence + 2);
        }
        shown.push_back(box);
    }
    history_asking();
    collect_texts(gui->history_window().window, shown);
    ASSERT_GT(shown.size(), 16U);
    for (const Shown& text : shown) {
        EXPECT_TRUE(bracketed(text.text)) << text.where << ": " << text.text;
    }

    // What a screen reader hears: the keys' names and the display's words.
    for (const char* label : {".", "+", "-", "*", "/", "=", "C", "<-", "nCr", "^", "!"}) {
        EXPECT_TRUE(bracketed(calc::spoken_key_name(label))) << label;
    }
    EXPECT_EQ(calc::spoken_text("2^3*4/5C2+1-7!"),
              "2 \u27E6to the power\u27E7 3 \u27E6times\u27E7 4 \u27E6divided by\u27E7 5 "
              "\u27E6combinations\u27E7 2 \u27E6plus\u27E7 1 \u27E6minus\u27E7 7 "
              "\u27E6factorial\u27E7");
    EXPECT_EQ(calc::spoken_text(""), "\u27E6empty\u27E7");
    EXPECT_EQ(calc::spoken_text("7.26e+306"),
              "7\u27E6.\u27E726 \u27E6times 10 to the power\u27E7 306");
    EXPECT_EQ(calc::spoken_text("1.5e-05"),
              "1\u27E6.\u27E75 \u27E6times 10 to the power\u27E7 \u27E6minus\u27E7 5");
}

TEST_F(Translated, GermanAndFrenchAsTheirUsersReadAndHearThem) {
    struct Case {
        const char* language;
        const char* title;
        const char* advanced;
        const char* basic;
        std::vector<std::string> menu;
        const char* error_title;
        const char* error_message;
        const char* spoken;
        const char* point;
    };
    const Case cases[] = {
        {"de",
         "Rechner",
         "Erweiterte Funktionen",
         "Grundfunktionen",
         {"Kopieren", "Einfügen", "Verlauf", "Immer im Vordergrund"},
         "Rechenfehler",
         "AssertionError: Durch null kann nicht geteilt werden",
         "7 mal 3,5 geteilt durch 2 gleich 12,25",
         "Komma"},
        {"fr",
         "Calculatrice",
         "Fonctions avancées",
         "Fonctions de base",
         {"Copier", "Coller", "Historique", "Toujours au premier plan"},
         "Erreur de calcul",
         "AssertionError: Division par zéro impossible",
         "7 fois 3,5 divisé par 2 égale 12,25",
         "virgule"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const Language language(c.language);
        if (!language.usable()) {
            GTEST_SKIP() << "no locale in which gettext reads LANGUAGE";
        }
        restart();
        if (gui->is_advanced_visible()) {
            call({gui->mode_btn, "invoke"}); // as the language before left it
        }
        EXPECT_EQ(call({"wm", "title", "."}), c.title);
        EXPECT_EQ(call({gui->mode_btn, "cget", "-text"}), c.advanced);
        call({gui->mode_btn, "invoke"});
        EXPECT_EQ(call({gui->mode_btn, "cget", "-text"}), c.basic);
        std::vector<std::string> menu;
        for (const char* entry : {"0", "1", "3", "4"}) {
            menu.push_back(call({gui->display_menu, "entrycget", entry, "-label"}));
        }
        EXPECT_EQ(menu, c.menu);
        const std::vector<Shown> boxes = box_texts("5/0");
        EXPECT_EQ(boxes[0].text, c.error_title);
        EXPECT_EQ(boxes[1].text, c.error_message);
        EXPECT_EQ(calc::spoken_text("7*3.5/2 = 12.25"), c.spoken);
        EXPECT_EQ(calc::spoken_key_name("."), c.point);
    }
}

TEST_F(Translated, EveryLabelIsWholeInEveryLanguage) {
    std::vector<std::string> languages = catalogue_languages();
    languages.emplace_back(PSEUDO_LANGUAGE);
    for (const std::string& name : languages) {
        SCOPED_TRACE(name);
        const Language language(name.c_str());
        if (!language.usable()) {
            GTEST_SKIP() << "no locale in which gettext reads LANGUAGE";
        }
        restart();
        for (int state = 0; state < 2; ++state) {
            SCOPED_TRACE(gui->is_advanced_visible() ? "wide" : "narrow");
            script("update");
            expect_whole(gui->mode_btn, ".");
            call({gui->mode_btn, "invoke"});
        }
        const calc::HistoryWindow& history = history_asking();
        for (const std::string* part :
             {&history.question, &history.yes_button, &history.no_button}) {
            expect_whole(*part, history.window);
        }
        call({history.no_button, "invoke"});
        script("update");
        expect_whole(history.clear_button, history.window);
        gui->toggle_history();
    }
}

TEST_F(Window, ATextTooLongForItsRoomShrinksAndAShortOneShowsAsBefore) {
    call({"button", ".long", "-text", "Funktionen, die ein langes Wort brauchen"});
    const std::string own_font = call({".long", "cget", "-font"});
    const int room = std::stoi(call({"winfo", "reqwidth", ".long"})) * 2 / 3;
    calc::ShrinkingText text(interp.get(), ".long");
    text.fit(room);
    EXPECT_LE(std::stoi(call({"winfo", "reqwidth", ".long"})), room);
    EXPECT_NE(call({".long", "cget", "-font"}), own_font);
    EXPECT_EQ(call({"font", "actual", call({".long", "cget", "-font"}), "-family"}),
              call({"font", "actual", own_font, "-family"}));

    call({".long", "configure", "-text", "Kurz"});
    text.fit(room);
    EXPECT_EQ(call({".long", "cget", "-font"}), own_font);
}

} // namespace
} // namespace window_test
