/// What the Wi-Fi app shows on both displays. Under the UI lock.
#pragma once

#include "applications/services/gui/gui.h"

struct Label;
struct Image;

/// Joined or not, and the network's name, as a row that leads on to the menu.
struct WifiStateView {
    Image* icon;
    Label* state;
    Label* name;
};

WifiStateView wifi_state_view_alloc(Widget* parent, GuiDisplayId display);
void wifi_state_view_set_state(const WifiStateView& view, GuiDisplayId display, bool is_connected,
                               const char* name);

/// The address, with the way back.
struct WifiInfoView {
    Label* address;
};

WifiInfoView wifi_info_view_alloc(Widget* parent, GuiDisplayId display);
/// "none" unless connected.
void wifi_info_view_set_address(const WifiInfoView& view, bool is_connected, const char* text);

/// How to set up a network, and a QR code of the help page: fills the back display.
Widget* wifi_not_connected_view_alloc(Widget* parent);
