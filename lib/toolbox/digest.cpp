#include "lib/toolbox/digest.h"

#include <mbedtls/md5.h>
#include <mbedtls/sha256.h>

#include <vector>

#include "lib/daxo/core/check.h"
#include "lib/toolbox/hex.h"

namespace {

// The software implementations behind these cannot fail, so their results are not looked at.

struct Md5 {
    static constexpr size_t kSize = kMd5Size;
    static constexpr size_t kChunkSize = 512;

    Md5() {
        mbedtls_md5_init(&context);
        mbedtls_md5_starts(&context);
    }
    ~Md5() { mbedtls_md5_free(&context); }

    void add(const uint8_t* data, size_t size) { mbedtls_md5_update(&context, data, size); }
    void finish(uint8_t* output) { mbedtls_md5_finish(&context, output); }

    mbedtls_md5_context context;
};

struct Sha256 {
    static constexpr size_t kSize = kSha256Size;
    static constexpr size_t kChunkSize = 32768;

    Sha256() {
        mbedtls_sha256_init(&context);
        mbedtls_sha256_starts(&context, /*is224=*/0);
    }
    ~Sha256() { mbedtls_sha256_free(&context); }

    void add(const uint8_t* data, size_t size) { mbedtls_sha256_update(&context, data, size); }
    void finish(uint8_t* output) { mbedtls_sha256_finish(&context, output); }

    mbedtls_sha256_context context;
};

template <typename Hash>
bool hash_file(File* file, const char* path, uint8_t* output, FS_Error* file_error) {
    daxo_check(file && path && output);
    const bool is_open = storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING);
    if (is_open) {
        Hash hash;
        std::vector<uint8_t> chunk(Hash::kChunkSize);
        while (const size_t count = storage_file_read(file, chunk.data(), chunk.size())) {
            if (storage_file_get_error(file) != FSE_OK) break;
            hash.add(chunk.data(), count);
        }
        hash.finish(output);
    }
    const FS_Error error = storage_file_get_error(file);
    if (file_error) *file_error = error;
    storage_file_close(file);
    return is_open && error == FSE_OK;
}

template <typename Hash>
bool hash_file_to_string(File* file, const char* path, DaxoString* output, FS_Error* file_error) {
    uint8_t digest[Hash::kSize];
    if (!hash_file<Hash>(file, path, digest, file_error)) return false;
    hex_bytes_to_string(digest, sizeof(digest), output);
    return true;
}

}  // namespace

bool md5_calc_file(File* file, const char* path, unsigned char output[kMd5Size],
                   FS_Error* file_error) {
    return hash_file<Md5>(file, path, output, file_error);
}

bool md5_string_calc_file(File* file, const char* path, DaxoString* output, FS_Error* file_error) {
    return hash_file_to_string<Md5>(file, path, output, file_error);
}

bool sha256_calc_file(File* file, const char* path, unsigned char output[kSha256Size],
                      FS_Error* file_error) {
    return hash_file<Sha256>(file, path, output, file_error);
}

bool sha256_string_calc_file(File* file, const char* path, DaxoString* output,
                             FS_Error* file_error) {
    return hash_file_to_string<Sha256>(file, path, output, file_error);
}

void sha256_calc_buffer(const uint8_t* buffer, size_t size, unsigned char output[kSha256Size]) {
    daxo_check(buffer && output);
    Sha256 hash;
    hash.add(buffer, size);
    hash.finish(output);
}

void sha256_string_calc_buffer(const uint8_t* buffer, size_t size, DaxoString* output) {
    uint8_t digest[kSha256Size];
    sha256_calc_buffer(buffer, size, digest);
    hex_bytes_to_string(digest, sizeof(digest), output);
}
