/// Starts what the generated application tables list.
#pragma once

#include "lib/daxo/applications.h"

/// Starts every service, then every start-up hook, in table order. Waits for none of them.
void pellarn_init_services();

/// Each starts a thread. A hook's row must outlive its thread, which frees itself.
void run_service(const PellarnInternalApplication& service);
void run_startup_hook(const PellarnInternalOnStartHook& hook);
