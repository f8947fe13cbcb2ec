/*
 * Checks the rules for a device name and what happens to a name once it is set: it is announced to
 * subscribers, saved to a settings file, and read back at the next start. The small helpers open
 * the service's record for each call, so they work before and after a reset alike. The files of a
 * case are prepared before the system starts, because the service loads its name then.
 */
#include "applications/services/device_name/device_name.h"

#include <gmock/gmock.h>

#include "applications/services/device_info/device_info.h"
#include "targets/k21/daxo_hal/daxo_hal_power.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

constexpr char kFile[] = "/ext/apps_data/device_name/settings.json";

std::string name() {
    daxo::String text;
    device_name_get(daxo::Record<DeviceName>{RECORD_DEVICE_NAME}, text);
    return text.c_str();
}

DeviceNameError rename(const char* name) {
    return device_name_set(daxo::Record<DeviceName>{RECORD_DEVICE_NAME}, name);
}

TEST(DeviceName, FollowsTheRules) {
    // A name may have up to 20 characters, and the 21 letters here are one too many. An illegal
    // character is reported before the length: the alphabet with "~" has 27 characters and still
    // gives the error for the character. Letters outside ASCII count as illegal.
    const std::pair<const char*, DeviceNameError> cases[] = {
        {"My Desk #2", DeviceNameErrorNone},
        {R"( !()-_=+;:,.?'|@)", DeviceNameErrorNone},
        {R"(#$%^&*[]{}/\"<>)", DeviceNameErrorNone},
        {"", DeviceNameErrorEmpty},
        {"                      ", DeviceNameErrorOnlySpaces},
        {"abcdefghijklmnopqrstu", DeviceNameErrorTooLong},
        {"abcdefghijklmnopqrstuvwxyz~", DeviceNameErrorIllegalChar},
        {"a`", DeviceNameErrorIllegalChar},
        {"a\n", DeviceNameErrorIllegalChar},
        {"B\xC3\xBCro", DeviceNameErrorIllegalChar},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(device_name_validate(text), error) << text;
}

TEST(DeviceName, AnnouncesAndKeepsANewName) {
    // Exactly 20 characters, among them a quote and a backslash, which have to survive being
    // written to JSON and read again. It is static because the function that runs after the reset
    // captures nothing.
    static constexpr char kLongest[] = R"(Twenty "\ characters)";
    test::start_system();
    std::vector<std::string> heard;
    daxo_state_subscribe(
        device_name_get_state(daxo::Record<DeviceName>{RECORD_DEVICE_NAME}),
        [](const void* info, void* heard) {
            static_cast<std::vector<std::string>*>(heard)->push_back(
                static_cast<const DeviceNameInfo*>(info)->name);
        },
        &heard);

    EXPECT_EQ(rename("~"), DeviceNameErrorIllegalChar);
    EXPECT_EQ(rename(kLongest), DeviceNameErrorNone);
    // A subscriber is told the current name at once, which is why the default comes first. The
    // refused name is not announced.
    EXPECT_THAT(heard, testing::ElementsAre("Zelpora", kLongest));

    // Has to be registered before the reset below, since the checks in it run in the device's next
    // life. They can only pass if the name was stored.
    test::after_reset([] {
        test::start_system();
        EXPECT_EQ(name(), kLongest);
        std::map<std::string, std::string> listed;
        const auto collect = [](const char* key, const char* value, bool, void* listed) {
            static_cast<std::map<std::string, std::string>*>(listed)->emplace(key, value);
        };
        device_info_query(daxo::Record<DeviceInfo>{RECORD_DEVICE_INFO}, collect, '_', &listed);
        EXPECT_EQ(listed["name"], kLongest);
    });
    daxo_hal_power_reset();
}

TEST(DeviceName, TakesTheDefaultForAStoredNameThatBreaksTheRules) {
    // The file is well formed and only its name is at fault, so this tests the check on loading.
    // The default is also written back to the file.
    test::put_on_image(kFile, R"({"version":1,"values":{"name":"   "}})");
    test::start_system();
    EXPECT_EQ(name(), "Zelpora");
    EXPECT_THAT(*test::read_file(kFile), testing::HasSubstr("Zelpora"));
}

TEST(DeviceName, KeepsTheOldNameWhenTheNewOneCannotBeSaved) {
    // With the volume unusable, the rename fails after the name itself has been accepted, and the
    // name in use must not have changed.
    test::wreck_volume("/ext");
    test::start_system();
    EXPECT_EQ(rename("Desk"), DeviceNameErrorSaveFailed);
    EXPECT_EQ(name(), "Zelpora");
}

}  // namespace
