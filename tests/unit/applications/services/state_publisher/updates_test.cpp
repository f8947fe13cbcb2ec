// How each source's value becomes an update, checked on the encoded bytes.
#include "applications/services/state_publisher/updates.h"

#include <gmock/gmock.h>

#include "tests/unit/applications/services/state_publisher/wire.h"

namespace {

using testing::ElementsAre;

/// The fields of the update's one member, encoded as a client sees them.
std::vector<wire::Field> encoded(KVZ_State_StateUpdate* update) {
    // Takes ownership of `update` and frees it at the end, so callers pass a fresh one and must
    // not touch it again.
    EXPECT_NE(update, nullptr);
    ByteArray_t bytes{};
    const KVZ_State_StateUpdate* updates[] = {update};
    EXPECT_TRUE(state_encode(1767225600123, updates, nullptr, &bytes));
    // The members are copied into strings here, which is why the encoded buffer can be cleared
    // before they are read.
    const std::vector<std::string> members = wire::updates(byte_array_view(&bytes));
    byte_array_clear(&bytes);
    state_publisher_free_state_update(update);
    EXPECT_EQ(members.size(), 1u);
    // The expectation above does not stop the case, so an empty list is caught before indexing. A
    // member whose fields are all zero is present but gives an empty result.
    return members.empty() ? std::vector<wire::Field>{} : wire::fields(members[0]);
}

/// The number and value of each field.
std::vector<std::pair<uint32_t, uint64_t>> values(const std::vector<wire::Field>& fields) {
    // Bytes are dropped here, so a length-delimited field, such as a nested message, shows up with
    // the value 0.
    std::vector<std::pair<uint32_t, uint64_t>> found;
    for (const wire::Field& field : fields) found.emplace_back(field.number, field.value);
    return found;
}

TEST(StateUpdates, StreamPressesOfTheDevicesKeysOnly) {
    struct Case {
        InputKey key;
        InputType type;
        std::vector<std::pair<uint32_t, uint64_t>> event;  ///< (oneof member, its fields...)
    };
    // Each `event` starts with the number of the oneof member, paired with 0, and goes on with
    // that member's nonzero fields. Zigzag encoding turns +1 into 2 and -1 into 1.
    const Case streamed[] = {
        {InputKeyUp, InputTypePress, {{3, 0}, {1, 2}}},    // encoder, delta +1 zigzagged
        {InputKeyDown, InputTypePress, {{3, 0}, {1, 1}}},  // delta -1
        {InputKeyOk, InputTypePress, {{1, 0}}},            // OK, PRESS: all zeros
        {InputKeyBack, InputTypeRelease, {{1, 0}, {1, 1}, {2, 1}}},
        {InputKeyStart, InputTypePress, {{1, 0}, {1, 2}}},
        {InputKeySettings, InputTypePress, {{2, 0}, {1, 4}}},
        {InputKeyVesk, InputTypePress, {{2, 0}}},
    };
    for (const Case& row : streamed) {
        const std::vector<wire::Field> input = encoded(update_input({row.key, row.type, 0, 1}));
        ASSERT_EQ(input.size(), 1u);
        auto found = values(wire::fields(input[0].bytes));
        // The member's own number goes in front of its fields to match the rows: a release of Back
        // has member 1 with fields 1 = 1 and 2 = 1, which gives {1, 0}, {1, 1}, {2, 1}.
        found.insert(found.begin(), {input[0].number, 0});
        EXPECT_EQ(found, row.event) << input_get_key_name(row.key);
    }

    // No update is made for these, so there is nothing to free. The encoder counts on its press
    // alone, and the short, long and repeat events that follow from a press are left out.
    const InputEvent ignored[] = {
        {InputKeyRight, InputTypePress, 1, 1},  // the shell can inject these two
        {InputKeyLeft, InputTypeRelease, 1, 1}, {InputKeyUp, InputTypeShort, 0, 1},
        {InputKeyOk, InputTypeLong, 0, 1},      {InputKeyOk, InputTypeRepeat, 0, 1},
        {InputKeyUp, InputTypeRelease, 0, 1},   {InputKeyApps, InputTypeRelease, 0, 1},
    };
    for (const InputEvent& event : ignored) EXPECT_EQ(update_input(event), nullptr);
}

TEST(StateUpdates, MapTheUpdatersStatusesAndRoundTheVolume) {
    const std::pair<UpdaterStatus, uint64_t> statuses[] = {
        {UpdaterStatusInstallationPrepareManifestInvalid, 10},
        {UpdaterStatusInstallationPrepareSecurityMismatch, 13},  // no such status on the wire
        {UpdaterStatusInstallationPrepareSessionConfigSetupFailure, 11},
        {UpdaterStatusInstallationPreparePointerSetupFailure, 12},
        {UpdaterStatusUnknownFailure, 13},
    };
    // Event and action are the same in every row, so the first two fields stay at 3 and only the
    // third follows the status.
    for (const auto& [status, sent] : statuses) {
        UpdaterUpdateState state{};
        state.event = UpdaterUpdateEventActionDone;
        state.action = UpdaterUpdateActionInstallationPrepare;
        state.status = status;
        EXPECT_THAT(values(encoded(update_update_state(state))),
                    ElementsAre(std::pair{1u, 3u}, std::pair{2u, 3u}, std::pair{3u, sent}));
    }

    // 0.125 is exact in binary, so this is a true tie at 12.5 per cent: it goes up to 13, where
    // cutting off or rounding to even would give 12.
    EXPECT_THAT(values(encoded(update_audio_volume(0.125f))), ElementsAre(std::pair{1u, 13u}));
    EXPECT_THAT(encoded(update_audio_volume(0.0f)), testing::IsEmpty());  // proto3 leaves out 0
}

TEST(StateUpdates, SendAStaticAddressAndNoneForIpv6) {
    WifiInfo info{};
    // 0xE9 opens a three-byte UTF-8 sequence that never continues, so the name is not valid UTF-8.
    // The zeroed struct supplies the terminator after these four bytes.
    memcpy(info.ssid, "Caf\xE9", 4);
    info.state = WifiStateConnected;
    info.security_mode = WifiSecurityModeWpa3Transition;
    info.channel = 6;
    info.rssi = -50;
    info.ip_config = {WifiIpManagementStatic,
                      WifiIpTypeV4,
                      {{{192, 168, 1, 20}}, {{192, 168, 1, 1}}, {{255, 255, 255, 0}}, {}},
                      {}};
    const std::vector<wire::Field> wifi = encoded(update_wifi(info));
    ASSERT_EQ(wifi.size(), 2u);
    const std::vector<wire::Field> active = wire::fields(wifi[0].bytes);
    // The broken byte arrives as U+FFFD, which is EF BF BD in UTF-8, since a protobuf string has
    // to be valid UTF-8.
    EXPECT_EQ(active.at(0).bytes, "Caf\xEF\xBF\xBD");  // ssid, status CONNECTED left out
    // Taken from the back because fields with the value zero are missing, which shifts the
    // positions of those after them.
    EXPECT_EQ(active.back().value, 7u);                // WPA2_WPA3
    const std::vector<wire::Field> address = wire::fields(wifi[1].bytes);
    // One field for the method and three for the addresses; the zeroed rest of the configuration
    // adds none.
    ASSERT_EQ(address.size(), 4u);
    EXPECT_EQ(address[0].value, 1u);  // STATIC
    EXPECT_EQ(address[1].bytes, "192.168.1.20");
    EXPECT_EQ(address[2].bytes, "192.168.1.1");
    EXPECT_EQ(address[3].bytes, "255.255.255.0");

    // Only the type changes. The message about the network remains and the one about the address
    // is gone, although the IPv4 values are still in the struct.
    info.ip_config.type = WifiIpTypeV6;
    EXPECT_EQ(encoded(update_wifi(info)).size(), 1u);
}

TEST(StateUpdates, SendMattersStateOnlyOnceCommissioningWasTried) {
    // An update is still made here, as `encoded` expects one that is not null, but it carries no
    // field: neither the zero count nor the commissioning state.
    EXPECT_THAT(values(encoded(update_matter({0, MatterCommissioningStatusNeverStarted, 0}))),
                testing::IsEmpty());
    const std::vector<wire::Field> matter =
        encoded(update_matter({2, MatterCommissioningStatusComplete, 1767225600123}));
    // The first field is the plain number 2 from the first argument; the second is a nested
    // message with the status and its time in milliseconds.
    ASSERT_EQ(matter.size(), 2u);
    EXPECT_EQ(matter[0].value, 2u);
    EXPECT_THAT(values(wire::fields(matter[1].bytes)),
                ElementsAre(std::pair{1u, 2u}, std::pair{2u, 1767225600123u}));
}

}  // namespace
