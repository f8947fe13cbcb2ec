/// The product's start, once runtime and hardware are up.
#pragma once

#include "lib/version/version.h"

/// Logs the banner, then starts every service and start-up hook. Returns once they all wait.
void pellarn_init();

/// Logs the version banner of one component. `version` may be null.
void pellarn_print_version(const char* target, const Version* version);
