// A screen-reader layer that hears what the window tells it and writes it down, so that a test
// can count what a screen reader would be told: one line per call, in order.
#pragma once

#include "accessibility/accessibility.hpp"
#include "accessibility/accessibility_layer.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace calc::testing {

class FakeAccessibilityLayer final : public AccessibilityLayer {
public:
    explicit FakeAccessibilityLayer(std::vector<std::string>& calls) : calls_(calls) {}

    bool join() noexcept override {
        calls_.push_back("join");
        return true;
    }
    void register_button(const std::string& path, const std::string& name) noexcept override {
        calls_.push_back("button " + path + " " + name);
    }
    void register_display(const std::string& path, const TextSource&) noexcept override {
        calls_.push_back("display " + path);
    }
    void expect_alert(const std::string& title) noexcept override {
        calls_.push_back("alert " + title);
    }
    void typed_next(bool typed) noexcept override {
        calls_.push_back(typed ? "typed" : "not typed");
    }
    void display_changed(bool evaluated) noexcept override {
        calls_.push_back(evaluated ? "display changed, evaluated" : "display changed");
    }
    void list_changed(const std::string& path) noexcept override {
        calls_.push_back("list changed " + path);
    }
    void announce(std::string_view text) noexcept override {
        calls_.push_back("announce " + std::string(text));
    }

private:
    std::vector<std::string>& calls_;
};

/// While one lives, every window started joins a fake layer at once, whatever the desktop says;
/// calls holds what the layers were told.
class FakeAccessibility {
public:
    FakeAccessibility() {
        Accessibility::use_layer_factory(
            [this](Tcl_Interp*) -> std::unique_ptr<AccessibilityLayer> {
                return std::make_unique<FakeAccessibilityLayer>(calls);
            });
    }
    ~FakeAccessibility() { Accessibility::use_layer_factory({}); }
    FakeAccessibility(const FakeAccessibility&) = delete;
    FakeAccessibility& operator=(const FakeAccessibility&) = delete;

    /// How many of the calls so far start with prefix.
    long count(std::string_view prefix) const {
        return std::count_if(calls.begin(), calls.end(), [prefix](const std::string& call) {
            return call.starts_with(prefix);
        });
    }

    std::vector<std::string> calls;
};

} // namespace calc::testing
