/// The factory reset, shared by the shell's "factory_reset" and the system settings.
#pragma once

struct Updater;

/// Forgets the phone's bond and the Matter fabrics, formats "/ext", wipes the state kept across
/// resets and installs the recovery bundle of "/bkp", which reboots the device. The caller holds an
/// update session. Prints its steps on the calling thread's output. What it did before a failed
/// preparation stays done.
void factory_reset_perform(Updater* updater, bool shipping_mode);
