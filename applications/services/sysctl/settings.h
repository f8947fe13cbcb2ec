/// The file that keeps the system-control switches. Both calls wait for the storage service.
#pragma once

struct SysctlSettings {
    bool cli_wifi_enabled;
    int websrv_accesslog_level;
    bool debug_enabled;
    int ui_debug_mode;
};

/// Always fills `settings`, with defaults where need be. False if the file could not be rewritten.
bool sysctl_settings_load(SysctlSettings* settings);

/// False if a value is out of range or the write failed.
bool sysctl_settings_save(const SysctlSettings* settings);
