/// The focus app, as the timer service sees it. The record exists only while the app runs.
///
/// Any thread but the app's. A call waits up to 1 s for room in the app's queue.
#pragma once

#include "applications/services/vesk_timer/vesk_timer_common.h"

struct VeskApp;

inline constexpr char RECORD_VESK_APP[] = "vesk_app";

enum VeskStatus : uint8_t {
    VeskStatusOk,
    VeskStatusAborted,  ///< The app ended before it got to the request.
    VeskStatusTimeout,  ///< The request was never taken.
};

// These two wait until the app has done it.

VeskStatus vesk_set_config(VeskApp* app, const VeskAppConfig* config);
VeskStatus vesk_show_timer(VeskApp* app);

/// An app that was started for a running timer ends; any other goes back to its start scene. Does
/// not wait for either.
VeskStatus vesk_request_exit(VeskApp* app);
