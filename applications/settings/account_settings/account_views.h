/// The pairing code and the linked account, on both displays. Under the UI lock.
#pragma once

#include <ctime>

#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/countdown.h"

struct Label;
struct AnimPlayer;

struct LinkPinView {
    Widget* spinner;
    Label* code;
    Countdown* countdown;
    Widget* line;  ///< The front's row, which makes room for the countdown; null on the back.
};

LinkPinView link_pin_view_alloc(Widget* parent, GuiDisplayId display);
/// A null PIN shows the spinner. A PIN without a future expiry has no countdown.
void link_pin_view_set_state(const LinkPinView& view, const char* pin, time_t valid_until);
/// Called on the GUI thread when the countdown reaches zero.
void link_pin_view_set_callback(const LinkPinView& view, CountdownCallback callback, void* context);

struct AccountInfoView {
    Label* email;
};

AccountInfoView account_info_view_alloc(Widget* parent, GuiDisplayId display);
void account_info_view_set_state(const AccountInfoView& view, const char* email);
