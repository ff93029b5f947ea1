#include "accessibility/atk_speech.hpp"

#include <string>

namespace calc::atk {
namespace {

/// ATK >= 2.50 has "notification"; older ones "announcement", which Orca 43 ignores.
struct AnnouncingSignals {
    bool notification = false;
    bool announcement = false;
};

AnnouncingSignals& announcing_signals() {
    static AnnouncingSignals signals;
    return signals;
}

/// How long a description spoken for Orca 43 stays on its object.
constexpr int DESCRIPTION_LIFETIME_MS = 1500;

void forget_description(void* data) noexcept {
    auto& session = *static_cast<Session*>(data);
    session.clear_description = nullptr;
    if (session.described != nullptr) {
        atk_object_set_description(session.described->object, "");
        session.described = nullptr;
    }
}

} // namespace

void find_announcing_signals() {
    AnnouncingSignals& signals = announcing_signals();
    signals.notification = g_signal_lookup("notification", ATK_TYPE_OBJECT) != 0;
    signals.announcement = g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0;
}

void speak(Session& session, std::string_view text, Node* on) {
    const AnnouncingSignals& signals = announcing_signals();
    if (!session.built) {
        return;
    }
    const std::string spoken(text);
    Node* const speaker = on != nullptr                ? on
                          : session.focused != nullptr ? session.focused
                                                       : session.display();
    if (speaker == nullptr) {
        return;
    }
    AtkObject* source = speaker->object;
    // One way per system, chosen by what ATK has: Orca speaks the notification or the
    // announcement where it knows them; Orca 43 only a description change of the focused
    // object, and both at once would be spoken twice.
    if (signals.notification) {
        constexpr gint POLITE = 1; // ATK_LIVE_POLITE, which older headers do not name
        g_signal_emit_by_name(source, "notification", spoken.c_str(), POLITE);
        return;
    }
    if (signals.announcement) {
        g_signal_emit_by_name(source, "announcement", spoken.c_str());
    }
    if (session.described != nullptr && session.described->object != source) {
        atk_object_set_description(session.described->object, "");
    }
    // Set anew even when equal, so that a result that did not change is heard again.
    atk_object_set_description(source, "");
    atk_object_set_description(source, spoken.c_str());
    session.described = speaker;
    if (session.clear_description != nullptr) {
        Tcl_DeleteTimerHandler(session.clear_description);
    }
    // Cleared after a moment, so that the key is not read later with a stale description.
    session.clear_description =
        Tcl_CreateTimerHandler(DESCRIPTION_LIFETIME_MS, forget_description, &session);
}

} // namespace calc::atk
