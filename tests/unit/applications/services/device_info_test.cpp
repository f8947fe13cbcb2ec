/*
 * Checks the key and value listing that the device information service gathers, and the report
 * from the co-processor that feeds part of it. `listing` flattens the whole query into one string
 * and `look_up` does the same for a single key, so that the cases can compare plain texts. The
 * cases that shape the report set the simulated channel's items or faults before the system
 * starts, and then wait for the report or for the link to fall idle before they read. A last case
 * covers the formatting of a version number.
 */
#include "applications/services/device_info/device_info.h"

#include <gmock/gmock.h>

#include "applications/services/sl_info/sl_info.h"
#include "lib/formatters/sl_rps.h"
#include "sim/device.h"
#include "tests/unit/harness/kernel.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

/// "key=value;" for each property, and a "$" behind one that is marked as last.
std::string listing(char separator = '_') {
    // Two properties a=1 and a=2, the second marked as last, come out as "a=1;a=2;$".
    std::string text;
    const auto print = [](const char* key, const char* value, bool last, void* context) {
        *static_cast<std::string*>(context) += std::string(key) + "=" + value + (last ? ";$" : ";");
    };
    device_info_query(daxo::Record<DeviceInfo>{RECORD_DEVICE_INFO}, print, separator, &text);
    return text;
}

// Gives the status as a number and then the value. The cases show 0 for a key that is found, 1
// while there is no complete report and 2 for an unknown key. "untouched" remains when the call
// leaves the pointer alone.
std::string look_up(const char* key) {
    const char* value = "untouched";
    const auto status = sl_info_get_value(daxo::Record<SlInfo>{RECORD_SL_INFO}, key, &value);
    return std::to_string(status) + " " + value;
}

/// Waits until the co-processor's report is complete.
bool report_comes() {
    // No item has an empty key, so this asks only for the status: it is 1 until the report is
    // complete.
    return test::wait_until([] { return !look_up("").starts_with("1 "); });
}

/// Waits until the co-processor has sent all it had, and the link's thread has had time to take it.
void let_the_link_deliver() {
    const sim::Radio& radio = test::device().radio;
    ASSERT_TRUE(
        test::wait_until([&] { return radio.info.is_open() && radio.link.next_output().empty(); }));
    daxo_delay_ms(10);
}

TEST(DeviceInfo, ListsItsSegmentsInOrderAndEndsOnce) {
    test::start_system_at_rest();
    ASSERT_TRUE(report_comes());
    // Each segment marks its own second property as last. The service has to pass that mark on for
    // the final segment only, hence the single "$" at the very end.
    const DeviceInfoCallback segment = [](auto print, char, void* name, void* context) {
        print(static_cast<char*>(name), "1", false, context);
        print(static_cast<char*>(name), "2", true, context);
    };
    const daxo::Record<DeviceInfo> registry{RECORD_DEVICE_INFO};
    const std::string before = listing();
    char a[] = "a", b[] = "b";
    device_info_register_segment(registry, segment, a);
    device_info_register_segment(registry, segment, b);

    const std::string text = listing('.');
    EXPECT_THAT(text, StartsWith("u5.firmware.commit.hash="));
    EXPECT_THAT(text, EndsWith(";a=1;a=2;b=1;b=2;$"));
    EXPECT_EQ(std::ranges::count(text, '$'), 1);

    // The callback alone identifies what to remove, so one call takes out both segments although
    // their contexts differ.
    device_info_unregister_segment(registry, segment);
    EXPECT_EQ(listing(), before);
}

TEST(SlInfo, KeepsTheReportAndCutsTextsWithoutATerminator) {
    sim::InfoChannel& info = test::device().radio.info;
    // Key and value of 129 characters are kept with their first 128. The key "a" comes twice: a
    // look-up finds the first value, while the listing shows both in the order of the report.
    info.items = {{"a", "1"}, {std::string(129, 'k'), std::string(129, 'v')}, {"a", "3"}};
    test::start_system();
    ASSERT_TRUE(report_comes());
    // A further record after the complete report must change nothing.
    info.send(sim::Record(259, 'x'));
    let_the_link_deliver();

    const std::string key(128, 'k'), value(128, 'v');
    EXPECT_EQ(look_up("a"), "0 1");
    EXPECT_EQ(look_up("A"), "2 untouched");
    EXPECT_EQ(look_up(key.c_str()), "0 " + value);
    EXPECT_THAT(listing(), HasSubstr(";a=1;" + key + "=" + value + ";a=3;sl_intercom_status=ok;"));
}

TEST(SlInfo, IsNotReadyWhenTheLastRecordHasAnotherSize) {
    sim::InfoChannel& info = test::device().radio.info;
    info.items = {{"a", "1"}, {"b", "2"}};
    // The first item passes as it is and the second gets the odd size. Since "a" has then arrived
    // intact, the checks show that an incomplete report is withheld as a whole.
    info.fault = {.size = 260, .skip = 1};
    test::start_system();
    let_the_link_deliver();

    EXPECT_EQ(look_up("a"), "1 untouched");
    EXPECT_THAT(listing(), HasSubstr(";sl_intercom_status=error;"));
    EXPECT_THAT(listing(), testing::Not(HasSubstr(";a=1;")));
}

TEST(SlInfo, KeepsOnlyTheStartOfAnOverlongReport) {
    sim::InfoChannel& info = test::device().radio.info;
    info.items.clear();
    // The keys run from 0 to 299, and the first 256 are kept: 255 is the last to be found and 256
    // the first to be missing.
    for (int i = 0; i < 300; ++i) info.items.push_back({std::to_string(i), "v"});
    test::start_system();
    ASSERT_TRUE(report_comes());
    EXPECT_EQ(look_up("255"), "0 v");
    EXPECT_EQ(look_up("256"), "2 untouched");
}

TEST(SlInfo, AnswersWithoutACoprocessor) {
    test::device().radio.processor.set_present(false);
    test::start_system();
    // By this log line the link has given up, so the status read next is final and not just early.
    ASSERT_TRUE(test::wait_for_console("No presence signal from the other side"));
    EXPECT_EQ(look_up("sl_wifi_mac"), "1 untouched");
    EXPECT_THAT(listing(), HasSubstr(";sl_intercom_status=error;"));
}

TEST(SlRps, FormatsTheVersionAsTheCoprocessorReportsIt) {
    // The two hexadecimal parts are joined without a leading zero, 9 and 1a giving "91a". The text
    // held before is replaced and not appended to.
    const SlRpsNwpVersion version{2, 3, 4, 7, 1, 0x1A, 0x09, 0};
    daxo::String text{"old"};
    sl_rps_format_nwp_version(text, &version);
    EXPECT_EQ(text.view(), "91a.2.3.1.4.0.7");
}

}  // namespace
