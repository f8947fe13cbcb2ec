#pragma once

#include <string_view>

/// The greeting of the TCP shell, on standard output.
void cli_main_motd(void* context);

/// What a connection that cannot be served is told.
std::string_view cli_overload_banner();
