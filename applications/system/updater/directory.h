/// The update directory: the file that a check downloads, with the channels, their versions and
/// the bundles of each version for each hardware target.
#pragma once

struct cJSON;
struct DaxoString;

/// The entry found. Only the strings that the caller gives are filled.
struct UpdateMetadata {
    DaxoString* url;
    DaxoString* id;  ///< The channel's.
    DaxoString* version;
    DaxoString* sha256;
    DaxoString* changelog;
};

/// "update_signed_tgz" when the co-processor runs signed images, else "update_tgz".
const char* update_parser_get_file_type();

/// Reads the directory file and looks in the first channel named `branch_id` for the last version
/// with a bundle of `file_type` for this board. False when nothing matched or the file is unusable,
/// also when it is larger than a directory may be.
bool update_parser_metadata_parse(const char* file_path, const char* branch_id,
                                  UpdateMetadata* metadata);

/// The same over a parsed document.
bool parse_update_json(const cJSON* root, const char* branch_id, const char* file_type,
                       UpdateMetadata* metadata);
