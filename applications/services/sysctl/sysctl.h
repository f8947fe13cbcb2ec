/// System control: four switches that are kept across restarts.
///
/// Any thread, once the start-up hook has begun; earlier calls stop the system. A getter waits
/// while the file is being loaded or saved. A setter saves the file, and if that fails the new
/// value lasts until the next restart.
#pragma once

/// Whether the shell accepts connections that come over Wi-Fi.
bool sysctl_get_cli_wifi_enabled();
void sysctl_set_cli_wifi_enabled(bool enabled);

/// How much the web server's access log says, from 0 to 3.
int sysctl_get_websrv_accesslog_level();
void sysctl_set_websrv_accesslog_level(int level);

/// The UI's debug overlay: 0 off, 1 on the main layer, 2 on all layers. Read at start.
int sysctl_get_ui_debug_mode();
void sysctl_set_ui_debug_mode(int mode);

/// Also sets or clears `DaxoHalNvmFlagDebug`, which is where everybody reads it.
void sysctl_set_debug_enabled(bool enabled);
