// A private connection to the session bus through libdbus, which the ATK bridge loads anyway:
// one asynchronous GetAll, then the PropertiesChanged signal. Tcl waits on the connection's
// socket; what arrives is dispatched there, and the answer acted on from the idle queue, never
// inside libdbus's dispatch, where the connection could not be closed.
#include "accessibility/assistive_technology_status.hpp"

#include <cstdio>
#include <dbus/dbus.h>
#include <string_view>
#include <tcl.h>
#include <utility>

namespace calc {

namespace {

constexpr char BUS_NAME[] = "org.a11y.Bus";
constexpr char BUS_PATH[] = "/org/a11y/bus";
constexpr char STATUS_INTERFACE[] = "org.a11y.Status";
constexpr char PROPERTIES_INTERFACE[] = "org.freedesktop.DBus.Properties";
constexpr char STATUS_CHANGES[] = "type='signal',interface='org.freedesktop.DBus.Properties',"
                                  "member='PropertiesChanged',path='/org/a11y/bus',"
                                  "arg0='org.a11y.Status'";

/// True when a{sv} at iter holds IsEnabled or ScreenReaderEnabled set to true.
bool says_enabled(DBusMessageIter* properties) {
    // Another type counts as not enabled. With IsEnabled false and ScreenReaderEnabled true, the
    // first entry is passed over and the second returns true. An empty array ends the loop at
    // once.
    if (dbus_message_iter_get_arg_type(properties) != DBUS_TYPE_ARRAY) {
        return false;
    }
    DBusMessageIter entries;
    dbus_message_iter_recurse(properties, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) {
            continue;
        }
        const char* name = nullptr;
        dbus_message_iter_get_basic(&entry, &name);
        if (!dbus_message_iter_next(&entry) ||
            dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT) {
            continue;
        }
        DBusMessageIter value;
        dbus_message_iter_recurse(&entry, &value);
        if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_BOOLEAN) {
            continue;
        }
        dbus_bool_t on = FALSE;
        dbus_message_iter_get_basic(&value, &on);
        const std::string_view property(name);
        if (on && (property == "IsEnabled" || property == "ScreenReaderEnabled")) {
            return true;
        }
    }
    return false;
}

} // namespace

// libdbus and Tcl are handed this object's address as their callback data, so it lives on the heap
// and must not move. Its bus pointer is null once closed.
struct AssistiveTechnologyStatus::Connection {
    DBusConnection* bus = nullptr;
    int socket = -1;
    std::function<void()> on_enabled;
    bool watching = false;
    bool enabled = false;

    ~Connection() { close(); }

    // Runs on a lost bus, before the answer is reported, on a failed start and from the
    // destructor; the null bus makes a second call do nothing.
    void close() {
        if (bus == nullptr) {
            return;
        }
        // Both callbacks hold this pointer and would otherwise run on a closed connection or a
        // deleted object.
        Tcl_CancelIdleCall(report_enabled, this);
        Tcl_CancelIdleCall(dispatch, this);
        // The handler goes before the socket: Tcl 9's epoll notifier looks the descriptor up.
        if (std::exchange(watching, false)) {
            Tcl_DeleteFileHandler(socket);
        }
        // A private connection has to be closed before its last reference is dropped; libdbus does
        // not do so by itself.
        dbus_connection_close(bus);
        dbus_connection_unref(std::exchange(bus, nullptr));
    }

    // The reply and a signal may both say yes, and enabled is never lowered: the first one queues
    // the report, later ones do nothing.
    void heard_enabled() {
        if (!enabled) {
            enabled = true;
            Tcl_DoWhenIdle(report_enabled, this);
        }
    }

    static void report_enabled(void* data) noexcept {
        auto& connection = *static_cast<Connection*>(data);
        // One yes is all that is wanted, so the bus is let go before the callback runs. Tcl's C
        // code calls this function, so an exception has to end here.
        connection.close();
        try {
            connection.on_enabled();
        } catch (...) {
            std::fputs("calculator: accessibility left off\n", stderr);
        }
    }

    static void on_readable(void* data, int) noexcept {
        auto& connection = *static_cast<Connection*>(data);
        DBusConnection* bus = connection.bus;
        // A timeout of 0 takes what is there without waiting. A lost bus leaves the socket
        // readable for good, so the handler has to go or Tcl would call it again and again.
        if (!dbus_connection_read_write(bus, 0) || !dbus_connection_get_is_connected(bus)) {
            connection.close();
            return;
        }
        dispatch(data);
    }

    /// Hands libdbus's queue of messages read to the handlers.
    static void dispatch(void* data) noexcept {
        DBusConnection* bus = static_cast<Connection*>(data)->bus;
        // One call handles one message: with three queued it returns DATA_REMAINS twice, then
        // COMPLETE. Messages already read no longer make the socket readable, so stopping early
        // would leave them unheard.
        while (dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {
        }
    }

    static DBusHandlerResult on_message(DBusConnection*, DBusMessage* message,
                                        void* data) noexcept {
        auto& connection = *static_cast<Connection*>(data);
        DBusMessageIter arguments;
        // A filter sees more than the match rule asks for, such as the bus's own signals, so kind
        // and interface are checked here. The arguments are the interface's name, then the changed
        // properties with their values; the invalidated names after them are not read.
        if (dbus_message_is_signal(message, PROPERTIES_INTERFACE, "PropertiesChanged") &&
            dbus_message_iter_init(message, &arguments) &&
            dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_STRING) {
            const char* interface = nullptr;
            dbus_message_iter_get_basic(&arguments, &interface);
            if (std::string_view(interface) == STATUS_INTERFACE &&
                dbus_message_iter_next(&arguments) && says_enabled(&arguments)) {
                connection.heard_enabled();
            }
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    static void on_reply(DBusPendingCall* pending, void* data) noexcept {
        auto& connection = *static_cast<Connection*>(data);
        // Stealing hands over the reply, so it is released below. An error reply, such as one for
        // a missing service or a timeout, counts as no yes so far; the signal is still followed.
        DBusMessage* reply = dbus_pending_call_steal_reply(pending);
        DBusMessageIter arguments;
        if (reply != nullptr && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
            dbus_message_iter_init(reply, &arguments) && says_enabled(&arguments)) {
            connection.heard_enabled();
        }
        if (reply != nullptr) {
            dbus_message_unref(reply);
        }
        dbus_pending_call_unref(pending);
    }

    /// Asks for org.a11y.Status's properties; false when the question cannot be sent.
    bool ask() {
        DBusMessage* question =
            dbus_message_new_method_call(BUS_NAME, BUS_PATH, PROPERTIES_INTERFACE, "GetAll");
        if (question == nullptr) {
            return false;
        }
        const char* interface = STATUS_INTERFACE;
        DBusPendingCall* pending = nullptr;
        // A string argument is passed as the address of its pointer. libdbus can report success
        // with a null pending when the connection is already lost, so that is tested too.
        const bool sent =
            dbus_message_append_args(question, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID) &&
            dbus_connection_send_with_reply(bus, question, &pending, DBUS_TIMEOUT_USE_DEFAULT) &&
            pending != nullptr;
        dbus_message_unref(question);
        if (!sent) {
            return false;
        }
        if (!dbus_pending_call_set_notify(pending, on_reply, this, nullptr)) {
            dbus_pending_call_unref(pending);
            return false;
        }
        return true;
    }
};

std::unique_ptr<AssistiveTechnologyStatus>
AssistiveTechnologyStatus::watch(std::function<void()> on_enabled) {
    DBusError failure;
    dbus_error_init(&failure);
    // A shared connection may not be closed by one of its users, and close() does close this one.
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &failure);
    if (bus == nullptr) {
        std::fprintf(stderr, "calculator: screen readers will not see the window: %s\n",
                     failure.message != nullptr ? failure.message : "no session bus");
        dbus_error_free(&failure);
        return nullptr;
    }
    std::unique_ptr<AssistiveTechnologyStatus> status(new AssistiveTechnologyStatus);
    auto connection = std::make_unique<Connection>();
    connection->bus = bus;
    connection->on_enabled = std::move(on_enabled);
    // By default libdbus ends the whole process when a connection got from dbus_bus_get_private is
    // lost.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    if (!dbus_connection_get_unix_fd(bus, &connection->socket) ||
        !dbus_connection_add_filter(bus, Connection::on_message, connection.get(), nullptr)) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        // Cleared so that the destructor does not close the bus a second time.
        connection->bus = nullptr;
        return nullptr;
    }
    // Without an error to fill, the match is sent without waiting for the answer.
    dbus_bus_add_match(bus, STATUS_CHANGES, nullptr);
    // Asked after the match is sent, so a switch turned on just after the answer still arrives as
    // a signal.
    if (!connection->ask()) {
        connection->close();
        return nullptr;
    }
    // Tcl watches the socket for reading only, so both messages are written out now.
    dbus_connection_flush(bus);
    Tcl_CreateFileHandler(connection->socket, TCL_READABLE, Connection::on_readable,
                          connection.get());
    connection->watching = true;
    // The answer may have been read already while the question was written.
    Tcl_DoWhenIdle(Connection::dispatch, connection.get());
    status->connection_ = std::move(connection);
    return status;
}

AssistiveTechnologyStatus::~AssistiveTechnologyStatus() = default;

} // namespace calc

// Looked up by the name WATCH_ASSISTIVE_TECHNOLOGY holds.
extern "C" __attribute__((visibility("default"))) calc::AssistiveTechnologyWatch*
calc_watch_assistive_technology(void (*on_enabled)(void* data), void* data) noexcept {
    // The caller owns the result and deletes it to stop watching; data must stay valid until then
    // or until on_enabled has run.
    try {
        return calc::AssistiveTechnologyStatus::watch([on_enabled, data] { on_enabled(data); })
            .release();
    } catch (...) {
        return nullptr;
    }
}
