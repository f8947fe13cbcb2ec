/// The token store's file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct Storage;

struct StoredToken {
    std::string short_id;
    std::string display_id;
    std::string owner;
    std::string token_hash;
    int64_t created_at = 0;
    int64_t last_used_at = 0;
};

/// No more of the file is read.
inline constexpr size_t kTokenFileMaxSize = 32768;

/// Makes the file's folder too. Empty, with the reason logged, unless all of the file is sound.
std::vector<StoredToken> token_file_load(Storage* storage);

/// Logs a failure.
bool token_file_save(Storage* storage, std::span<const StoredToken> tokens);

/// Whether the file could be read back, whenever the tokens are used.
bool token_file_has_room_for(std::span<const StoredToken> tokens);
