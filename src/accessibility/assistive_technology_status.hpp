// Whether the desktop has assistive technology on, as org.a11y.Status on the session bus says:
// IsEnabled, which a screen reader sets as it starts (Orca does), or ScreenReaderEnabled, the
// desktop's own switch. Asked once, then followed as the properties change, the way Qt
// programs do it: where no screen reader runs, the ATK bridge is never started. The bus is
// read from Tcl's event loop: past connecting (once, a few milliseconds, after the window is
// drawn) the window never waits on it.
#pragma once

#include "accessibility/accessibility_layer.hpp"

#include <functional>
#include <memory>

namespace calc {

class AssistiveTechnologyStatus final : public AssistiveTechnologyWatch {
public:
    /// Calls on_enabled once, from Tcl's idle queue, as soon as the desktop says assistive
    /// technology is on, be it now or later. Null when the session bus cannot be reached.
    static std::unique_ptr<AssistiveTechnologyStatus> watch(std::function<void()> on_enabled);
    ~AssistiveTechnologyStatus() override;
    AssistiveTechnologyStatus(const AssistiveTechnologyStatus&) = delete;
    AssistiveTechnologyStatus& operator=(const AssistiveTechnologyStatus&) = delete;

    struct Connection;

private:
    AssistiveTechnologyStatus() = default;
    std::unique_ptr<Connection> connection_;
};

} // namespace calc
