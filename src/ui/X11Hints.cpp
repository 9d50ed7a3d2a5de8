/*
 * Talks to the X server directly over Qt's xcb connection to set size and workspace hints on a
 * window. Each small helper wraps one request and its reply, and frees the reply through Reply.
 * Both public calls first check that the platform is xcb and return false otherwise, and end by
 * flushing so their requests leave at once. The aspect call merges into WM_NORMAL_HINTS; the
 * workspace call either sends EWMH client messages to the root window or, for an unmapped window,
 * rewrites the properties directly.
 */
#include "ui/X11Hints.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// xcb hands back replies allocated with malloc that the caller must release with free; Reply does
// that on every return path.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Null on any platform other than xcb, or when Qt offers no X11 interface; callers then return
// false.
xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Blocks for a round trip. With only_if_exists set to 0 the server creates the atom when it is
// missing, so NONE means the request itself failed.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Client messages must be sent to the root window of the window's screen, which the geometry reply
// names.
xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Viewable and unviewable both count as mapped; only UNMAPPED, or no reply, counts as withdrawn.
bool mapped(xcb_connection_t* connection, xcb_window_t window)
{
    const Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

constexpr std::uint32_t kPAspect = 1u << 7;
// WM_SIZE_HINTS is 18 words in ICCCM order: flags, position, size, min, max, increments, min
// aspect, max aspect, base size, gravity.
constexpr std::size_t kSizeHintFields = 18;
// _NET_WM_STATE client message: add the state; the request comes from a
// normal application.
constexpr std::uint32_t kNetWmStateAdd = 1;
constexpr std::uint32_t kSourceApplication = 1;
// _NET_WM_DESKTOP: every desktop.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFFu;

} // namespace

bool applyAspectRatioHint(QWindow* window, QSize ratio)
{
    if (!window || ratio.width() <= 0 || ratio.height() <= 0)
        return false;
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());

    // Keep what Qt already set (sizes, gravity) and add the aspect fields.
    std::array<std::uint32_t, kSizeHintFields> hints{};
    // Reads up to all 18 words of the existing hints; a missing property or wrong format leaves
    // them zero.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, kSizeHintFields),
        nullptr));
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes, so dividing by 4 gives the number of 32-bit words.
        const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4;
        for (std::size_t i = 0; i < kSizeHintFields && i < count; ++i)
            hints[i] = values[i];
    }
    // Sets the flag bit that tells the window manager the aspect fields are valid.
    hints[0] |= kPAspect;
    // Min and max aspect are set to the same fraction, which fixes the ratio: 3×2 gives min 3/2
    // and max 3/2.
    hints[11] = static_cast<std::uint32_t>(ratio.width());
    hints[12] = static_cast<std::uint32_t>(ratio.height());
    hints[13] = static_cast<std::uint32_t>(ratio.width());
    hints[14] = static_cast<std::uint32_t>(ratio.height());
    // Replaces the whole property, but with the merged words, so the size hints Qt wrote remain.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        kSizeHintFields, hints.data());
    xcb_flush(connection);
    return true;
}

bool showOnAllWorkspaces(QWindow* window)
{
    if (!window)
        return false;
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Three blocking round trips; a failure in any of them makes the call return false without
    // sending anything.
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(connection, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = atom(connection, "_NET_WM_DESKTOP");
    if (state == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE)
        return false;

    // Once the window manager manages the window, EWMH expects a request to the root window rather
    // than direct property writes.
    if (mapped(connection, id)) {
        const xcb_window_t root = rootOf(connection, id);
        if (root == XCB_WINDOW_NONE)
            return false;
        // Sent with the substructure redirect and notify masks so that the window manager, which
        // selects these on the root, receives the message.
        auto ask = [&](xcb_atom_t type, std::array<std::uint32_t, 4> data) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = id;
            message.type = type;
            for (std::size_t i = 0; i < data.size(); ++i)
                message.data.data32[i] = data[i];
            xcb_send_event(connection, 0, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
        };
        // The data words are: action add, the first state, no second state, and the source
        // indication.
        ask(state, {kNetWmStateAdd, sticky, 0, kSourceApplication});
        // The data words are the desktop number meaning every desktop, followed by the source
        // indication.
        ask(desktop, {kAllDesktops, kSourceApplication, 0, 0});
    } else {
        // Withdrawn: the properties are ours to write until the window
        // manager maps the window; keep whatever states are there.
        std::vector<xcb_atom_t> states;
        // Reads up to 1024 atoms of whatever states are already set, so none of them is lost by
        // the rewrite.
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
            states.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
        }
        // Adds sticky only once, so repeated calls leave the list unchanged.
        if (std::find(states.begin(), states.end(), sticky) == states.end())
            states.push_back(sticky);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(states.size()), states.data());
        const std::uint32_t all = kAllDesktops;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
    }
    xcb_flush(connection);
    return true;
}
