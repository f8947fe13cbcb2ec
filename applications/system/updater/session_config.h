/// The session file, "/ext/.update_session.json": what the update stage is to apply of the bundle.
#pragma once

struct UpdateManifest;

inline constexpr char kUpdaterSessionConfigPath[] = "/ext/.update_session.json";

struct UpdaterSessionConfig {
    bool do_update_u5_firmware;
    bool do_update_917_firmware;
    bool do_update_917_radio_stack;  ///< Only when the bundle's radio stack is not the running one.
    bool do_update_resources;
};

/// Each part that the manifest names; the radio stack only when it differs from the running one.
void updater_session_config_compose(const UpdateManifest* manifest, UpdaterSessionConfig* config);

/// True when the file holds all four flags.
bool updater_session_config_save(const UpdaterSessionConfig* config);

/// True when the file is gone, also when there was none.
bool updater_session_config_delete();
