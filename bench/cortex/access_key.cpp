// What each request on Wi-Fi pays when the API asks for the access key.
#include <mbedtls/pkcs5.h>

#include <span>
#include <string>

#include "applications/services/web_server/http_api/access_settings.h"
#include "bench/cortex/count.h"

namespace {

constexpr char kKey[] = "20261229";
constexpr uint8_t kSalt[16] = {0x5a, 0x11, 0x7e, 0x03, 0x9c, 0x42, 0xd8, 0x6b,
                               0x20, 0xf1, 0x37, 0x88, 0x0e, 0xa4, 0x59, 0xc6};

std::string hex(std::span<const uint8_t> bytes) {
    std::string text;
    for (const uint8_t byte : bytes) {
        text += "0123456789abcdef"[byte >> 4];
        text += "0123456789abcdef"[byte & 0xF];
    }
    return text;
}

}  // namespace

BENCH_CASE_ON(AccessKey, 3072, "WebSrv") {
    // The stored digest, made here the way the settings describe it.
    uint8_t hash[32];
    mbedtls_pkcs5_pbkdf2_hmac_ext(MBEDTLS_MD_SHA256, reinterpret_cast<const uint8_t*>(kKey),
                                  sizeof(kKey) - 1, kSalt, sizeof(kSalt), 128, sizeof(hash), hash);
    const auto digest = AccessKeyDigest::parse("pbkdf2-sha256$128$" + hex(kSalt) + "$" + hex(hash));
    if (!digest) return bench::fail("the access key's digest did not parse");

    bool matches = false;
    bench::count("HTTP API: checking the access key of a request", 1'600'000,
                 [&] { matches = digest->matches(kKey); });
    if (!matches) bench::fail("the access key did not match its digest");
}
