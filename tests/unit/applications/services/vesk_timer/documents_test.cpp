/*
 * Feeds JSON texts to the profile and snapshot readers and checks what they accept, refuse or
 * write back. The good texts are built from shared constants, in the writer's member order because
 * round trips are compared as strings, and the bad ones come from `edited()`, which changes one
 * place. A snapshot is validated while it is read, whereas a profile can be read and still fail
 * its separate validator, so the refused profiles form two lists.
 */
#include "applications/services/vesk_timer/vesk_timer.h"
#include "lib/toolbox/json.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "tests/unit/harness/kernel.h"

namespace {

// The quotes are part of the value. The constants below are built from this one, and they are
// initialized in the order of their declaration, so it has to stay above them.
const std::string kCard = R"("01234567-89ab-cdef-0123-456789ABCDEF")";
const std::string kApp =
    R"("zelpora_settings":{"theme":"tea","show_work_phase_only":true,"trigger_smart_home":false})";
// The values sit on their limits: 8 hours of work, 5 minutes of rest and 35 cycles. The edits
// below go one step beyond each of them.
const std::string kInterval =
    R"({"type":"INTERVAL","interval_work_ms":28800000,"interval_rest_ms":300000,)"
    R"("interval_work_cycles_count":35,"is_autostart_enabled":true})";
const std::string kProfile = R"({"sort_order":-7,"title":"Tea","id":)" + kCard +
                             R"(,"timer_settings":)" + kInterval + "," + kApp +
                             R"(,"profile_timestamp_ms":1700000000123})";

std::string snapshot_of(const std::string& run) {
    return R"({"snapshot":{)" + run + "," + kApp + R"(},"snapshot_timestamp_ms":1700000000123})";
}

const std::string kRunning = R"("card_id":)" + kCard + R"(,"is_paused":true)";
// 35 work phases with 34 rests between them make 69 phases, so 68 is the last valid index.
const std::string kSnapshot =
    snapshot_of(R"("type":"INTERVAL",)" + kRunning +
                R"(,"current_interval":68,"current_interval_time_total_ms":30000000,)"
                R"("current_interval_time_left_ms":754000,"interval_settings":)" +
                kInterval);

// Replaces the first occurrence only: in `kSnapshot`, "INTERVAL" is the type of the run, not that
// of its settings. `from` must occur in the text, or `replace` throws.
std::string edited(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// Empty when the reader refuses the text. A profile returned here has not been validated yet.
std::optional<VeskTimerProfile> read_profile(const std::string& text) {
    VeskTimerProfile profile;
    if (!vesk_timer_profile_deserialize(&profile, text.data(), text.size())) return {};
    return profile;
}

std::optional<VeskTimerSnapshot> read_snapshot(const std::string& text) {
    VeskTimerSnapshot snapshot;
    if (!vesk_timer_snapshot_deserialize(&snapshot, text.data(), text.size())) return {};
    return snapshot;
}

using Edits = std::initializer_list<std::pair<std::string, std::string>>;

TEST(TimerDocuments, ComeBackAsTheyWereRead) {
    for (const std::string& text :
         {kProfile, edited(kProfile, kInterval, R"({"type":"INFINITE"})"),
          edited(kProfile, kInterval, R"({"type":"SIMPLE","total_time_ms":0})")}) {
        const VeskTimerProfile profile = read_profile(text).value();
        EXPECT_TRUE(vesk_timer_profile_is_valid(&profile));
        EXPECT_EQ(JsonText{vesk_timer_profile_serialize(&profile)}.get(), text);
    }
    // No separate check of validity is needed here, as the reader makes it.
    for (const std::string& text :
         {kSnapshot, snapshot_of(R"("type":"NOT_STARTED")"),
          snapshot_of(R"("type":"INFINITE",)" + kRunning),
          snapshot_of(R"("type":"SIMPLE",)" + kRunning + R"(,"time_left_ms":86400000)")}) {
        const VeskTimerSnapshot snapshot = read_snapshot(text).value();
        EXPECT_EQ(JsonText{vesk_timer_snapshot_serialize(&snapshot)}.get(), text);
    }
}

TEST(TimerDocuments, AreReadAsDeepAsTheDeepestOfThemAndNoDeeper) {
    // A member that the reader skips, nesting `depth` arrays and objects deep in the document.
    const auto with_unread = [](const std::string& text, size_t depth) {
        // The document itself is the first level, hence `depth - 1` brackets: depth 3 gives
        // {"unread":[[]], followed by the text without its own opening brace.
        return "{\"unread\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "," +
               text.substr(1);
    };
    EXPECT_TRUE(read_profile(with_unread(kProfile, kVeskTimerDocumentDepth)));
    EXPECT_FALSE(read_profile(with_unread(kProfile, kVeskTimerDocumentDepth + 1)));
    EXPECT_TRUE(read_snapshot(with_unread(kSnapshot, kVeskTimerDocumentDepth)));
    EXPECT_FALSE(read_snapshot(with_unread(kSnapshot, kVeskTimerDocumentDepth + 1)));
}

TEST(TimerDocuments, AProfileIsRefusedByTheReaderOrTheValidator) {
    // These must already fail in the reader. The large numbers lie just outside their types or
    // would wrap into valid ones: 4295267296 is 2^32 + 300000, which cut to 32 bits would be an
    // acceptable rest.
    for (const auto& [from, to] : Edits{{kProfile, "[1]"},
                                        {"INTERVAL", "interval"},
                                        {"\"Tea\"", "7"},
                                        {kApp, R"("zelpora_settings":{})"},
                                        {":-7", ":2147483648"},
                                        {":300000", ":4295267296"},
                                        {":300000", ":-300000"},
                                        {"1700000000123", "9223372036854775808"},
                                        {"1700000000123", "1e999"}}) {
        EXPECT_FALSE(read_profile(edited(kProfile, from, to))) << to;
    }
    for (const auto& [from, to] :
         Edits{{":35", ":36"},
               {":35", ":1"},
               {":300000", ":299999"},
               {":28800000", ":28800001"},
               {"89ab-", "89ag-"},
               {"ABCDEF", "ABCDE"},
               {kInterval, R"({"type":"SIMPLE","total_time_ms":86400001})"}}) {
        // `value()` throws if the reader refused the text, so this also shows that only the
        // validator objects.
        const VeskTimerProfile profile = read_profile(edited(kProfile, from, to)).value();
        EXPECT_FALSE(vesk_timer_profile_is_valid(&profile)) << to;
    }
}

TEST(TimerDocuments, ASnapshotIsValidatedAsItIsRead) {
    // A timestamp may lie up to a minute ahead of the device's clock. The refused one is 60.1
    // seconds ahead, because the clock runs on after `now` is taken.
    const int64_t now = daxo_hal_rtc_get_timestamp_ms();
    EXPECT_TRUE(read_snapshot(edited(kSnapshot, "1700000000123", std::to_string(now + 60'000))));
    // The time left may exceed neither the interval's total, which 753999 against 754000 breaks,
    // nor 8 hours. The index 4294967296 would wrap to 0 if cut to 32 bits.
    for (const auto& [from, to] : Edits{{kSnapshot, ""},
                                        {"INTERVAL", "interval"},
                                        {"ABCDEF", "ABCDEF0"},
                                        {":68", ":69"},
                                        {":68", ":4294967296"},
                                        {":30000000", ":753999"},
                                        {":754000", ":28800001"},
                                        {":35", ":0"},
                                        {"1700000000123", std::to_string(now + 60'100)}}) {
        EXPECT_FALSE(read_snapshot(edited(kSnapshot, from, to))) << to;
    }
}

TEST(TimerDocuments, MissingAppSettingsAreEmptyInAProfileAndTheDefaultsInASnapshot) {
    for (const char* other : {R"("x":1)", R"("zelpora_settings":null)"}) {
        const VeskAppConfig empty = read_profile(edited(kProfile, kApp, other)).value().app_config;
        EXPECT_STREQ(empty.theme_name, "");
        EXPECT_FALSE(empty.is_smart_home_enabled || empty.is_show_work_only_enabled);
    }
    // One missing member discards the whole group: the theme is "vesk" although the text still
    // says "tea".
    const VeskAppConfig defaults =
        read_snapshot(edited(kSnapshot, "trigger_smart_home", "x")).value().app_config;
    EXPECT_STREQ(defaults.theme_name, "vesk");
    EXPECT_TRUE(defaults.is_smart_home_enabled && !defaults.is_show_work_only_enabled);
}

TEST(TimerDocuments, LongTextsAreCutBetweenCharacters) {
    // The title has 126 + 3 bytes, and the euro sign, which no longer fits whole, is dropped
    // whole. The theme has 62 + 2 + 2 bytes and keeps the first é, 64 bytes in all.
    std::string text = edited(kProfile, "Tea", std::string(126, 't') + "€");
    text = edited(text, "tea", std::string(62, 'h') + "éé");
    // A profile's overlong card id is cut too and is then valid, whereas a snapshot with one digit
    // too many is refused above.
    const VeskTimerProfile profile = read_profile(edited(text, "ABCDEF", "ABCDEF0000")).value();
    EXPECT_EQ(profile.metadata.title, std::string(126, 't'));
    EXPECT_EQ(profile.app_config.theme_name, std::string(62, 'h') + "é");
    EXPECT_TRUE(vesk_timer_profile_is_valid(&profile));
}

}  // namespace
