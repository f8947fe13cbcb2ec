/*
 * Converts between JSON text and values with JsonCpp, and spells SHA-256 digests with OpenSSL; the
 * functions share no state.
 */
#include "sim/stage/json_text.h"

#include <json/reader.h>
#include <json/writer.h>
#include <openssl/evp.h>

#include <sstream>

namespace sim {

std::optional<Json::Value> parse_json(std::string_view text) {
    // JsonCpp reads from a stream here, hence the copy. The null argument drops its error text, so
    // callers learn only that parsing failed.
    std::istringstream stream{std::string(text)};
    Json::Value value;
    if (!Json::parseFromStream(Json::CharReaderBuilder(), stream, &value, nullptr)) {
        return std::nullopt;
    }
    return value;
}

std::string json_text(const Json::Value& value) {
    Json::StreamWriterBuilder format;
    // An empty indentation puts the whole value on one line.
    format["indentation"] = "";
    return Json::writeString(format, value);
}

std::string sha256_text(std::span<const uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        constexpr char kDigits[] = "0123456789abcdef";
        // High half first: 0xa7 gives 'a', then '7'.
        text.push_back(kDigits[digest[i] >> 4]);
        text.push_back(kDigits[digest[i] & 15]);
    }
    return text;
}

}  // namespace sim
