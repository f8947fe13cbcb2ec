/*
 * Checks the parser that turns the text of a settings schema into a JsAppSettings tree, and the
 * conversions between text and colour or time values. A refused schema gives a null pointer and a
 * log message that names the field by its path; an accepted one gives a tree that the test frees
 * itself. Most schemas hold a single field "f", which with_field wraps in a valid root so that
 * only the field can be at fault.
 */
#include "lib/js_app/settings_schema.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib/daxo/daxo.h"
#include "tests/unit/harness/kernel.h"

namespace {

/// A schema with one top-level field "f"; single quotes stand for double ones.
std::string with_field(std::string field) {
    std::string text = "{'format_version':1,'version':1,'fields':{'f':" + field + "}}";
    // The replacement runs over the finished text, so the field passed in may use single quotes
    // too. A value can therefore not contain an apostrophe of its own.
    std::ranges::replace(text, '\'', '"');
    return text;
}

JsAppSettings* parse(const std::string& text) {
    // The length leaves out the terminating zero, so the parser gets exactly the characters of the
    // document.
    return js_app_settings_parse(text.data(), static_cast<uint32_t>(text.size()));
}

// Only the schema goes through with_field; single quotes in the message are expected in the log as
// they stand.
struct Refusal {
    const char* schema;
    const char* message;
};

// Each is logged after "Field 'f': ", or stands alone for the root's faults.
const Refusal kRefusals[] = {
    {"{'label':'L','type':'integer','default':1,'step':0}",
     "key 'step' must be a non-zero integer"},
    {"{'label':'L','type':'integer','default':1,'min':5,'max':1}", "'min' is greater than 'max'"},
    {"{'label':'L','type':'integer','default':9,'max':3}", "default is out of bounds"},
    {"{'label':'L','type':'integer','default':'1'}",
     "key 'default' has type string (number was expected)"},
    {"{'label':'L','type':'string','default':'','max_length':256}",
     "'max_length' is greater than 255"},
    {"{'label':'L','type':'string','default':'x','min_length':-1}",
     "key 'min_length' must be a non-negative integer"},
    {"{'label':'L','type':'enum','default':'z','options':[{'value':'a','label':'A'}]}",
     "default 'z' is not among the options"},
    {"{'label':'L','type':'enum','default':'a','options':[{'value':'a','label':'A'},"
     "{'value':'a','label':'B'}]}",
     "duplicate enum option value 'a'"},
    {"{'label':'L','type':'color','default':'#12345'}",
     "default must be a '#RRGGBB' or '#RRGGBBAA' color"},
    {"{'label':'L','type':'time','default':'7:30'}",
     "default must be a 'HH:MM' or 'HH:MM:SS' time"},
    {"{'label':'L','type':'geolocation','default':{'mode':'auto','name':'Home','lat':1}}",
     "invalid default value"},
    {"{'label':'L','type':'geolocation','default':{'mode':'near','name':'Home'}}",
     "key 'mode' must be 'auto' or 'fixed', got 'near'"},
    {"{'label':'L','type':'group','fields':{}}", "group has no fields"},
    {"{'label':'L','type':'slider','default':1}", "unknown type 'slider'"},
    {"{'type':'boolean','default':true}", "key 'label' is missing"},
};

TEST(SettingsSchema, EachFaultIsRefusedWithItsMessage) {
    for (const Refusal& refusal : kRefusals) {
        // Adds the schema to the output of a failed check, since the rows share the same lines of
        // code.
        SCOPED_TRACE(refusal.schema);
        EXPECT_EQ(parse(with_field(refusal.schema)), nullptr);
        EXPECT_TRUE(test::wait_for_console(std::string{"Field 'f': "} + refusal.message, 1s));
    }
}

TEST(SettingsSchema, IdsLevelsAndTheRoot) {
    // Written out in full because with_field would name the field "f", and here the capital letter
    // in the id is the fault.
    std::string text = "{'format_version':1,'version':1,'fields':{'Big':{'label':'L','type':"
                       "'boolean','default':true}}}";
    std::ranges::replace(text, '\'', '"');
    EXPECT_EQ(parse(text), nullptr);
    EXPECT_TRUE(test::wait_for_console("Field 'Big': invalid id format"));
    EXPECT_EQ(parse("[]"), nullptr);
    EXPECT_TRUE(test::wait_for_console("Malformed JSON or root item is not an object"));
    EXPECT_EQ(parse("{\"format_version\":2,\"version\":1,\"fields\":{}}"), nullptr);
    EXPECT_TRUE(test::wait_for_console("Unsupported format version: expected 1, got 2"));
    EXPECT_EQ(parse("{\"format_version\":1,\"version\":0,\"fields\":{}}"), nullptr);
    EXPECT_TRUE(test::wait_for_console("Root key 'version' must be a positive number"));

    // Four groups deep are fine, a fifth is not; the path names every level.
    const auto nested = [](int depth) {
        std::string field = "{'label':'L','type':'boolean','default':true}";
        // Each turn wraps the field in one more group, so the highest number ends up outermost.
        // With depth 5 the groups are f, g4, g3, g2 and g1, and g0 is the boolean inside; g1 is
        // the fifth group, where the path in the message ends.
        for (int i = 0; i < depth; ++i) {
            field = "{'label':'G','type':'group','fields':{'g" + std::to_string(i) + "':" + field +
                    "}}";
        }
        return with_field(field);
    };
    JsAppSettings* four = parse(nested(4));
    ASSERT_NE(four, nullptr);
    // parse returns a plain pointer, so an accepted tree has to be freed by hand.
    js_app_settings_free(four);
    EXPECT_EQ(parse(nested(5)), nullptr);
    EXPECT_TRUE(
        test::wait_for_console("Field 'f.g4.g3.g2.g1': maximum group nesting depth (4) reached"));
}

TEST(SettingsSchema, AcceptedFieldsKeepTheirLimitsAndDefaults) {
    JsAppSettings* settings = parse(with_field(
        "{'label':'L','description':'D','type':'integer','default':3.7,'min':0,'max':3}"));
    ASSERT_NE(settings, nullptr);
    const JsAppSettingsNode& node = settings->nodes[0];
    EXPECT_STREQ(node.description, "D");
    // The default 3.7 is cut to 3 before it is compared with the maximum of 3; compared as it
    // stands, it would be out of bounds.
    EXPECT_EQ(node.data.int_data.default_value, 3);
    // The schema gives no step, and 1 is what the parser fills in.
    EXPECT_EQ(node.data.int_data.value_step, 1u);
    js_app_settings_free(settings);

    // Both coordinates lie on the edge of their range, which still counts as inside.
    settings = parse(with_field("{'label':'L','type':'geolocation','default':{'mode':'fixed','name'"
                                ":'Home','lat':90,'lon':-180}}"));
    ASSERT_NE(settings, nullptr);
    EXPECT_FLOAT_EQ(settings->nodes[0].data.geo_data.default_value.longitude, -180);
    js_app_settings_free(settings);

    // Without a max_length the parser applies a limit of its own, and 65 characters are beyond it.
    EXPECT_EQ(
        parse(with_field("{'label':'L','type':'string','default':'" + std::string(65, 'x') + "'}")),
        nullptr);
}

TEST(SettingsSchema, ColoursAndTimesComeBackInTheirOwnForm) {
    struct Case {
        const char* text;
        const char* formatted;
    };
    // Letters come back in upper case. An alpha of FF means opaque and is dropped, which is also
    // what a colour without alpha gets; 80 has to be kept, or the transparency would be lost.
    const Case colours[] = {
        {"#13f562", "#13F562"}, {"#13F562FF", "#13F562"}, {"#0a0b0c80", "#0A0B0C80"}};
    for (const Case& c : colours) {
        Color color;
        ASSERT_TRUE(js_app_settings_color_parse(c.text, &color)) << c.text;
        daxo::String text;
        js_app_settings_color_format(&color, text);
        EXPECT_EQ(text.view(), c.formatted);
    }
    // Seconds appear in the output when the text had them, and none are added to "07:30".
    const Case times[] = {{"07:30", "07:30"}, {"23:59:59", "23:59:59"}};
    for (const Case& c : times) {
        JsAppSettingsTimeValue value;
        ASSERT_TRUE(js_app_settings_time_parse(c.text, &value)) << c.text;
        daxo::String text;
        js_app_settings_time_format(&value, text);
        EXPECT_EQ(text.view(), c.formatted);
    }
    JsAppSettingsTimeValue value;
    Color color;
    // Each text breaks one rule: a single-digit hour, hour 24, minute 60, second 60, a wrong
    // separator, and a colon with no seconds after it.
    for (const char* bad : {"7:30", "24:00", "12:60", "12:00:60", "12-00", "12:00:"}) {
        EXPECT_FALSE(js_app_settings_time_parse(bad, &value)) << bad;
    }
    // In turn: no hash sign, five digits, seven digits, and letters that are not hexadecimal.
    for (const char* bad : {"13F562", "#13F56", "#13F5620", "#GGGGGG"}) {
        EXPECT_FALSE(js_app_settings_color_parse(bad, &color)) << bad;
    }
    // A number outside the enum must still give a printable text, not a null pointer.
    EXPECT_STREQ(js_app_settings_geo_mode_format(static_cast<JsAppSettingsGeoMode>(7)), "unknown");
}

}  // namespace
