// Each reader of JSON from a file or a peer reads a document as deep as its limit, and refuses one
// level more as it refuses any other broken document.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "applications/services/mqtt/mqtt_config.h"
#include "applications/services/mqtt/streaming/stream_request.h"
#include "lib/daxo/daxo.h"
#include "lib/js_app/js_app.h"
#include "lib/js_app/settings_schema.h"
#include "lib/toolbox/json.h"
#include "lib/toolbox/update_lib/update_manifest.h"
#include "tests/unit/harness/kernel.h"

namespace {

std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

/// `document`, an object, with a member that the reader skips and that nests `depth` deep in it.
std::string with_member_of_depth(const std::string& document, size_t depth) {
    return "{\"unread\":" + (depth > 1 ? nested(depth - 1) : "0") + "," + document.substr(1);
}

struct Reader {
    const char* name;
    size_t depth;
    std::string document;  // one that the reader takes
    std::function<bool(const std::string&)> reads;
};

std::vector<Reader> readers() {
    return {
        {"MQTT configuration", 1,
         R"({"server_url":"mqtt://a","client_cert_type":"none","ignore_server_cert":false})",
         [](const std::string& text) {
             MqttConfig config;
             return mqtt_config_deserialize(&config, text.data(), text.size());
         }},
        {"stream request", 2, R"({"message_limits":{"max_count":3,"interval_s":2}})",
         [](const std::string& text) { return parse_rate_limit(text).max_packet_count == 3; }},
        {"update manifest", kJsonMaxDepth, R"({"version":1,"update_name":"1.2.3"})",
         [](const std::string& text) {
             const daxo::Owned<UpdateManifest, updater_manifest_free> manifest{
                 updater_manifest_alloc()};
             return updater_manifest_init_from_memory(manifest, text.data(), text.size());
         }},
        {"app manifest", kJsonMaxDepth,
         R"({"format_version":1,"id":"demo","name":"Demo","version":"1.0.0",)"
         R"("api_version":"1.0.0"})",
         [](const std::string& text) {
             const daxo::Owned<JsAppManifest, js_app_manifest_free> manifest{
                 js_app_manifest_alloc()};
             return js_app_manifest_parse_data(manifest, text.data(), text.size());
         }},
    };
}

TEST(JsonReaders, ReadTheirDeepestDocumentsAndRefuseOneLevelMore) {
    for (const Reader& reader : readers()) {
        EXPECT_TRUE(reader.reads(reader.document)) << reader.name;
        EXPECT_TRUE(reader.reads(with_member_of_depth(reader.document, reader.depth)))
            << reader.name;
        EXPECT_FALSE(reader.reads(with_member_of_depth(reader.document, reader.depth + 1)))
            << reader.name;
    }
}

/// The deepest schema that the parser takes: groups nested as deep as it allows, an enumeration
/// at the bottom, and `extra` in its option.
std::string deepest_schema(const std::string& extra = "") {
    std::string field =
        "{'label':'E','type':'enum','default':'a','options':[{'value':'a','label':'A'" + extra +
        "}]}";
    for (uint32_t level = 0; level < kJsAppSettingsMaxGroupDepth; ++level) {
        field = "{'label':'G','type':'group','fields':{'f':" + field + "}}";
    }
    std::string text = "{'format_version':1,'version':1,'fields':{'f':" + field + "}}";
    std::ranges::replace(text, '\'', '"');
    return text;
}

TEST(JsonReaders, TakeTheDeepestSettingsSchemaAndNoDeeper) {
    const auto parses = [](const std::string& text) {
        JsAppSettings* settings =
            js_app_settings_parse(text.data(), static_cast<uint32_t>(text.size()));
        if (settings) js_app_settings_free(settings);
        return settings != nullptr;
    };
    EXPECT_TRUE(parses(deepest_schema()));
    EXPECT_TRUE(parses(deepest_schema(",'unread':1")));
    EXPECT_FALSE(parses(deepest_schema(",'unread':[]")));
}

}  // namespace
