/*
 * Runs a simulated USB PD source against the power service and checks which contract the firmware
 * settles on and how it answers the source. The fixture records what the sink sends, while the
 * outcome is read from the simulated charger's input and from power_get_pd_info. A case hands its
 * source to start, which boots the system, and may go on with replug, answer_to or a hard reset.
 * Negotiation runs on device time, so results are polled for or read after settle.
 */
#include <gmock/gmock.h>

#include "applications/services/power/power.h"
#include "sim/device.h"
#include "tests/unit/harness/kernel.h"

namespace {

using sim::PdSource;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

const uint32_t k5V = PdSource::fixed_offer(5000, 3000);
const uint32_t k9V = PdSource::fixed_offer(9000, 2000);
const uint32_t kPps = PdSource::pps_offer(3300, 11000, 2500);
constexpr uint32_t kBatterySupply = 0x4B41903C;

constexpr uint16_t kGetSourceCap = 7, kGetSinkCap = 8, kVendorDefined = 15, kExtended = 0x8000;

class UsbPd : public testing::Test {
protected:
    // The listener goes in before the system starts, or the first request would be missed. A
    // failed ASSERT leaves only this function, not the case.
    void start(const PdSource::Setup& setup) {
        source_.set_up(setup);
        messages_heard_ = source_.received.listen_scoped([this](const sim::PdMessage& message) {
            messages_.push_back(message);
            if (message.type() == 2) requests_.push_back(message.objects.at(0));
        });
        test::start_system();
        ASSERT_TRUE(test::wait_for_console("Initializing USB PD"));
        settle();
    }

    // The device must first notice the unplugging, seen as cc_line 0 and the 500 mA default,
    // before the source changes. requests_ and messages_ keep what came earlier.
    void replug(const PdSource::Setup& setup) {
        charger_.usb.set(false);
        EXPECT_TRUE(test::wait_until([] { return info().cc_line == 0; }));
        EXPECT_EQ(info().current_max, 500u);
        source_.set_up(setup);
        charger_.usb.set(true);
        settle();
    }

    /// Time for the source and the sink to agree. A contract may be followed by a request for more
    /// and by the source's questions, and the cases count the requests from here on.
    static void settle() { daxo_delay_ms(2000); }

    /// What the sink says to a message, if it is one answer.
    sim::PdMessage answer_to(const sim::PdMessage& message) {
        messages_.clear();
        source_.send(message);
        EXPECT_TRUE(test::wait_until([&] { return !messages_.empty(); })) << "no answer";
        daxo_delay_ms(20);  // For a second one, which would be wrong.
        return messages_.size() == 1 ? messages_[0] : sim::PdMessage{};
    }

    /// Waits until the charger's input is `expected`.
    testing::AssertionResult input_comes_to(std::pair<int, int> expected) const {
        if (test::wait_until([&] { return input() == expected; })) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "the input is " << testing::PrintToString(input());
    }

    static PowerPdInfo info() {
        PowerPdInfo info;
        power_get_pd_info(daxo::Record<Power>{RECORD_POWER}, &info);
        return info;
    }

    /// The charger's input: its voltage, and the current limit that the firmware has set.
    std::pair<int, int> input() const { return {charger_.usb_mv(), charger_.input_limit_ma()}; }

    PdSource& source_ = test::device().board.pd_source;
    sim::Charger& charger_ = test::device().board.charger;
    std::vector<sim::PdMessage> messages_;
    std::vector<uint32_t> requests_;
    // Declared after the vectors, so it is destroyed first, before what its callback writes to.
    sim::Listening messages_heard_;
};

TEST_F(UsbPd, AsksForFiveVoltsAndThenForAFixedNine) {
    start({.offers = {PdSource::fixed_offer(5000, 5000), kBatterySupply, k9V, kPps}, .cc_line = 2});

    // The top digit is the offer's position and the low ten bits the current in steps of 10 mA:
    // 0x12C is 300, so 3000 mA of the 5000 offered, and 0xC8 is 200, so 2000 mA from offer 3. The
    // programmable offer spans 9 V too, yet the fixed one is taken.
    EXPECT_THAT(requests_, ElementsAre(0x1304B12C, 0x330320C8));
    EXPECT_EQ(input(), std::pair(9000, 2000));
    const PowerPdInfo pd = info();
    EXPECT_EQ(pd.cc_line, 2);
    // The position counts the battery supply, but the stored list leaves it out: four offers give
    // three entries, and the programmable one, fourth in the message, is cap[2].
    EXPECT_EQ(pd.cap_id, 3);
    EXPECT_EQ(pd.cap_number, 3);
    EXPECT_EQ(pd.cap[2].voltage_min, 3300u);
    EXPECT_EQ(source_.hard_resets(), 0u);
}

TEST_F(UsbPd, KeepsAProgrammableContractAliveQuietly) {
    start({.offers = {k5V, kPps}});
    const size_t seen = test::console().size();
    daxo_delay_ms(100'000);

    // A programmable contract lapses unless the sink keeps repeating its request. The message id
    // has three bits, so it wraps after eight.
    ASSERT_EQ(requests_.size(), 12u);  // enough for the message id to wrap
    // Offer 2 at 450 steps of 20 mV, which is 9000 mV, and 0x32, or 50, steps of 50 mA, which is
    // 2500 mA.
    EXPECT_EQ(requests_.back(), 0x23038432u);
    EXPECT_EQ(input(), std::pair(9000, 2500));
    EXPECT_EQ(source_.hard_resets(), 0u);
    EXPECT_THAT(test::console().substr(seen), Not(HasSubstr("USB PD Mode")));

    const daxo::Record<Power> power{RECORD_POWER};
    // No offer reaches 12000 mV, as the programmable one ends at 11000; the call after it must
    // still take effect.
    power_set_pd_mode(power, 12000);
    power_set_pd_mode(power, 7500);
    EXPECT_TRUE(input_comes_to({7500, 2500}));
    // The source moves its voltage before the device has the message that says it is ready.
    EXPECT_TRUE(test::wait_until([] { return info().voltage_set == 7500u; })) << info().voltage_set;
}

TEST_F(UsbPd, StaysAtFiveVoltsWhenThereIsNoMore) {
    start({.offers = {PdSource::fixed_offer(5000, 2400)}});
    EXPECT_EQ(requests_.size(), 1u);
    EXPECT_EQ(input(), std::pair(5000, 2400));

    for (const int current_ma : {3000, 1500, 500}) {
        replug({.type_c_ma = unsigned(current_ma)});
        EXPECT_EQ(input(), std::pair(5000, current_ma));
    }
}

TEST_F(UsbPd, FallsBackAtTheThirdHardResetUntilTheNextPlugging) {
    const PdSource::Setup setup{.offers = {k5V, k9V}, .type_c_ma = 1500};
    start(setup);
    // After each of the first two resets the next pass finds the 9 V contract restored; only the
    // reset of the third pass ends in the fallback.
    for (int resets = 1; resets <= 3; ++resets) {
        EXPECT_EQ(input(), std::pair(9000, 2000));
        EXPECT_THAT(test::console(), Not(HasSubstr("Fallback")));
        source_.hard_reset();
        settle();
    }
    EXPECT_TRUE(test::wait_for_console("Fallback to passive mode"));
    EXPECT_TRUE(input_comes_to({5000, 1500}));
    EXPECT_EQ(info().cap_number, 0);

    replug(setup);
    EXPECT_EQ(input(), std::pair(9000, 2000));
}

TEST_F(UsbPd, TakesTwoActiveLinesForNone) {
    start({.type_c_ma = 3000});
    test::device().chip.ucpd.set_level(2, 3);
    EXPECT_TRUE(input_comes_to({5000, 500}));
}

TEST_F(UsbPd, AnswersWhatTheSourceAsks) {
    start({.offers = {k5V}});
    const sim::PdMessage needs = answer_to({kGetSinkCap});
    // Two objects, message id 1 (the request had id 0), revision 3.0 and type 4, the sink's
    // capabilities. The objects name 5000 and 9000 mV, 100 and 180 steps of 50 mV, each at 3000
    // mA.
    EXPECT_EQ(needs.header, 0x2284);
    EXPECT_THAT(needs.objects, ElementsAre(0x0401912C, 0x0402D12C));

    const std::pair<sim::PdMessage, const char*> unsupported[] = {
        {{kGetSourceCap}, "Unsupported control msg 7"},
        {{kVendorDefined, {0xFF008001}}, "Unsupported data msg 15"},
        {{kExtended | 2, {0}}, "Unsupported ext msg 2"},
    };
    for (const auto& [message, complaint] : unsupported) {
        EXPECT_EQ(answer_to(message).type(), 16u);
        EXPECT_TRUE(test::wait_for_console(complaint));
    }

    source_.bad_crcs = 1;
    EXPECT_EQ(answer_to({kGetSinkCap}).objects.size(), 2u);
    EXPECT_TRUE(test::wait_for_console("Rx error"));

    replug({.offers = {k5V}, .revision = 2});
    EXPECT_EQ(answer_to({kGetSourceCap}).header, 0x0244);  // Reject, in revision 2.0
}

TEST_F(UsbPd, GoesOnAtOnceAfterADiscardedMessage) {
    start({.offers = {k5V, k9V, PdSource::fixed_offer(12000, 1500)}});
    const daxo::Record<Power> power{RECORD_POWER};
    test::device().chip.ucpd.discards = 5;
    const uint32_t before = daxo_get_tick();
    // One call more than the discards armed; none of them may block until its message is through.
    for (int attempt = 0; attempt < 6; ++attempt) power_set_pd_mode(power, 12000);
    EXPECT_LT(daxo_get_tick() - before, 10u);
    EXPECT_TRUE(input_comes_to({12000, 1500}));
    EXPECT_LT(daxo_get_tick() - before, 200u) << "the contract waits for a retry";
}

TEST_F(UsbPd, StartsEvenIfTheLinesSayNothing) {
    test::device().chip.ucpd.set_level(1, 0);
    test::start_system();
    ASSERT_TRUE(test::wait_for_console("Initializing USB PD"));
    ASSERT_TRUE(test::wait_for_console("USB PD Mode: 5.000V 0.500A", 150ms));
}

}  // namespace
