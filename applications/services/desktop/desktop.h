/// Decides which app runs: the one that was asked for, or else that of the mode switch's position.
///
/// To be replaced, an app must end on `DaxoSignalExit`; one with an event loop does so by itself.
/// `DaxoSignalAboutToExit` comes first, when the front display begins to fade.
#pragma once

struct Desktop;

inline constexpr char RECORD_DESKTOP[] = "desktop";

/// Asks for the app with this name or application id in place of the running one, and returns at
/// once; any thread. Both texts are copied, and `args` may be null. The newest request wins, and
/// one that cannot be started shows why. False when three requests are waiting already.
bool desktop_replace_current_app(Desktop* desktop, const char* name, const char* args);

/// While pinned, moves of the switch are dropped for good. Any thread.
void desktop_pin_current_app(Desktop* desktop, bool pin);
