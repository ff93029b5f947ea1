#include "accessibility/glib_in_tcl.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <glib.h>
#include <sys/epoll.h>
#include <tcl.h>
#include <utility>
#include <vector>

namespace calc::atk {
namespace {

struct GLibLoop {
    std::vector<GPollFD> fds;
    /// The epoll set of GLib's descriptors, on which Tcl waits; -1 until the bridge is up.
    int epoll = -1;
    std::vector<int> watched;
    bool event_queued = false;
    bool dispatching = false;
};

GLibLoop& glib_loop() {
    static GLibLoop the_loop;
    return the_loop;
}

void on_descriptor(void*, int) noexcept {
    // Waking Tcl is all: the check step sees what GLib has to do.
}

int run_glib(Tcl_Event*, int flags) noexcept {
    if ((flags & TCL_FILE_EVENTS) == 0) {
        return 0;
    }
    GLibLoop& l = glib_loop();
    l.event_queued = false;
    l.dispatching = true;
    GMainContext* context = g_main_context_default();
    // A bounded number of rounds: Tcl's own events must not wait on a busy bus.
    for (int round = 0; round < 16 && g_main_context_iteration(context, FALSE); ++round) {
    }
    l.dispatching = false;
    return 1;
}

std::uint32_t epoll_events(gushort events) {
    std::uint32_t mask = 0;
    mask |= (events & G_IO_IN) != 0 ? EPOLLIN : 0U;
    mask |= (events & G_IO_OUT) != 0 ? EPOLLOUT : 0U;
    mask |= (events & G_IO_PRI) != 0 ? EPOLLPRI : 0U;
    return mask;
}

/// Watches descriptor for events in the layer's own epoll set. GLib closes its descriptors
/// when it likes (a screen reader that goes away closes its connection), and the kernel then
/// drops them from the set by itself; so each is watched anew at every round, and a number
/// GLib has reused for a new connection is added again.
void watch(int epoll, int descriptor, std::uint32_t events) {
    epoll_event wanted{};
    wanted.events = events;
    wanted.data.fd = descriptor;
    if (epoll_ctl(epoll, EPOLL_CTL_MOD, descriptor, &wanted) != 0 && errno == ENOENT) {
        epoll_ctl(epoll, EPOLL_CTL_ADD, descriptor, &wanted);
    }
}

// Tcl waits on one descriptor of the layer's own, an epoll set holding GLib's descriptors: a
// Tcl file handler on a GLib descriptor that GLib then closed would make Tcl 9's epoll notifier
// panic when the handler goes (it looks the closed descriptor up first).
void setup_glib(void*, int flags) noexcept {
    GLibLoop& l = glib_loop();
    if ((flags & TCL_FILE_EVENTS) == 0 || l.dispatching || l.epoll < 0) {
        return;
    }
    GMainContext* context = g_main_context_default();
    gint priority = 0;
    const bool ready = g_main_context_prepare(context, &priority) != FALSE;
    gint timeout = -1;
    gint count = 0;
    while ((count = g_main_context_query(context, priority, &timeout, l.fds.data(),
                                         static_cast<gint>(l.fds.size()))) >
           static_cast<gint>(l.fds.size())) {
        l.fds.resize(static_cast<std::size_t>(count));
    }
    std::vector<int> wanted;
    for (gint i = 0; i < count; ++i) {
        const GPollFD& poll = l.fds[static_cast<std::size_t>(i)];
        watch(l.epoll, poll.fd, epoll_events(poll.events));
        wanted.push_back(poll.fd);
    }
    std::sort(wanted.begin(), wanted.end());
    for (const int descriptor : l.watched) {
        if (!std::binary_search(wanted.begin(), wanted.end(), descriptor)) {
            // Closed already, most likely, and gone from the set with it.
            epoll_ctl(l.epoll, EPOLL_CTL_DEL, descriptor, nullptr);
        }
    }
    l.watched = std::move(wanted);
    if (ready) {
        timeout = 0;
    }
    if (timeout >= 0) {
        Tcl_Time block{timeout / 1000, (timeout % 1000) * 1000};
        Tcl_SetMaxBlockTime(&block);
    }
}

void check_glib(void*, int flags) noexcept {
    GLibLoop& l = glib_loop();
    if ((flags & TCL_FILE_EVENTS) == 0 || l.dispatching || l.event_queued) {
        return;
    }
    if (g_main_context_pending(g_main_context_default())) {
        auto* event = reinterpret_cast<Tcl_Event*>(Tcl_Alloc(sizeof(Tcl_Event)));
        event->proc = run_glib;
        event->nextPtr = nullptr;
        l.event_queued = true;
        Tcl_QueueEvent(event, TCL_QUEUE_TAIL);
    }
}

} // namespace

bool run_glib_in_tcl() {
    GLibLoop& l = glib_loop();
    l.epoll = epoll_create1(EPOLL_CLOEXEC);
    if (l.epoll < 0) {
        return false;
    }
    Tcl_CreateFileHandler(l.epoll, TCL_READABLE, on_descriptor, nullptr);
    Tcl_CreateEventSource(setup_glib, check_glib, nullptr);
    return true;
}

} // namespace calc::atk
