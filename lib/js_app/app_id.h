/// The rule for script app ids, which name their folders and files.
#pragma once

/// 1 to 32 characters: the first one of A-Z, a-z, 0-9, "-" and "_", each later one of those or
/// ".". False for null. So an id never climbs out of a folder or hides as a dot file.
bool js_app_is_valid_id(const char* app_id);
