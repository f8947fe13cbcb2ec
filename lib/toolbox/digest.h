#pragma once

#include <cstddef>
#include <cstdint>

#include "applications/services/storage/storage.h"

struct DaxoString;

inline constexpr size_t kMd5Size = 16;
inline constexpr size_t kSha256Size = 32;

// The file functions open `path` through `file`, a closed handle, and close it again. They return
// false when it cannot be opened or read to its end; `file_error`, unless null, receives the
// reason. The string forms give lower-case hex, and leave `output` untouched on failure.

bool md5_calc_file(File* file, const char* path, unsigned char output[kMd5Size],
                   FS_Error* file_error);
bool md5_string_calc_file(File* file, const char* path, DaxoString* output, FS_Error* file_error);

bool sha256_calc_file(File* file, const char* path, unsigned char output[kSha256Size],
                      FS_Error* file_error);
bool sha256_string_calc_file(File* file, const char* path, DaxoString* output,
                             FS_Error* file_error);

void sha256_calc_buffer(const uint8_t* buffer, size_t size, unsigned char output[kSha256Size]);
void sha256_string_calc_buffer(const uint8_t* buffer, size_t size, DaxoString* output);
