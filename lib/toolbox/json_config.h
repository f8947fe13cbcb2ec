#pragma once

struct DaxoString;

/// One JSON object that lives in a file: read whole when opened, and written back when freed, if it
/// was changed. Keys are found without regard to letter case. One thread uses it at a time; of two
/// on the same file, the last to be freed wins.
struct JsonConfig;

enum JsonConfigStatus {
    JsonConfigStatusOk,
    JsonConfigStatusMissing,
    JsonConfigStatusError,
};

JsonConfig* json_config_alloc();

/// Opens the file, creating it if need be; once per instance. Missing when it holds no usable JSON
/// object: the instance then starts empty and will rewrite it. After Error it may only be freed.
JsonConfigStatus json_config_open(JsonConfig* inst, const char* file_path);

/// Writes any changes back and frees the instance. Error when that write failed.
JsonConfigStatus json_config_free(JsonConfig* inst);

// These change the object in memory, and are always Ok.

JsonConfigStatus json_config_write_int(JsonConfig* inst, const char* key, int val);
JsonConfigStatus json_config_write_number(JsonConfig* inst, const char* key, float val);
JsonConfigStatus json_config_write_bool(JsonConfig* inst, const char* key, bool val);
JsonConfigStatus json_config_write_str(JsonConfig* inst, const char* key, const char* val);

// Missing when the key is absent or of another type. A default, unless null, then goes into both
// `val` and the object.

JsonConfigStatus json_config_read_int(JsonConfig* inst, const char* key, int* val,
                                      const int* val_default);
JsonConfigStatus json_config_read_number(JsonConfig* inst, const char* key, float* val,
                                         const float* val_default);
JsonConfigStatus json_config_read_str(JsonConfig* inst, const char* key, DaxoString* val,
                                      const char* val_default);

// These open a file, act on one key and free the instance again.

/// Gives the default, unless null, on Error too.
JsonConfigStatus json_config_read_single_number(const char* file_path, const char* key, float* val,
                                                const float* val_default);
JsonConfigStatus json_config_write_single_int(const char* file_path, const char* key, int val);
JsonConfigStatus json_config_write_single_number(const char* file_path, const char* key, float val);
JsonConfigStatus json_config_write_single_str(const char* file_path, const char* key,
                                              const char* val);
