// Many random registrations, changes and key presses from a fixed seed, with transports that keep
// messages on a thread of their own and vanish while they hold some.
#include <gmock/gmock.h>

#include <memory>
#include <random>

#include "applications/services/audio/audio.h"
#include "applications/services/brightness_control/brightness_control.h"
#include "applications/services/input/input.h"
#include "applications/services/state_publisher/state_publisher.h"
#include "lib/daxo/daxo.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/screen.h"

namespace {

constexpr int kOperations = 10'000;
constexpr size_t kMostTransports = 12;
constexpr size_t kOtherServicesNoise = 512;

/// Keeps up to a few messages, as a transport with a queue does, and lets go of them later.
class HoldingTransport {
public:
    HoldingTransport(StatePublisher* publisher, StatePublisherTransportClass transport_class)
        : publisher_(publisher) {
        // Only now: the publisher may call `receive` before this returns, and it needs the lock.
        handle_ = state_publisher_add_transport(publisher, transport_class, 100, {1000, 11},
                                                receive, this);
    }

    /// Gone mid-message: the transport ends, and what it still holds is released afterwards.
    ~HoldingTransport() {
        state_publisher_del_transport(publisher_, handle_);
        release_all();
    }

    StatePublisherTransportHandle handle() const { return handle_; }

    void release_all() {
        daxo::Lock lock{mutex_};
        for (const SharedByteArray_t* data : held_) shared_byte_array_release(data);
        held_.clear();
    }

private:
    static void receive(const SharedByteArray_t* data, void* context) {
        auto* transport = static_cast<HoldingTransport*>(context);
        daxo::Lock lock{transport->mutex_};
        if (transport->held_.size() >= 8) return;
        transport->held_.push_back(shared_byte_array_retain(data));
    }

    StatePublisher* publisher_;
    StatePublisherTransportHandle handle_ = kStatePublisherNoTransport;
    daxo::Mutex mutex_;
    std::vector<const SharedByteArray_t*> held_;
};

TEST(StateStream, SurvivesRandomUseAndLeavesTheHeapAsItWas) {
    test::start_system();
    test::allow_device_time(std::chrono::seconds(3600));
    const daxo::Record<StatePublisher> publisher{RECORD_STATE_PUBLISHER};
    const daxo::Record<BrightnessControl> brightness{RECORD_BRIGHTNESS_CONTROL};
    const daxo::Record<Audio> audio{RECORD_AUDIO};
    const daxo::Record<Input> input{RECORD_INPUT};

    std::vector<std::unique_ptr<HoldingTransport>> transports;
    std::mt19937 random;
    const auto pick = [&](uint32_t below) {
        return std::uniform_int_distribution<uint32_t>{0, below - 1}(random);
    };
    // Keys that change no setting of the device: Right and Left, which only the shell can send,
    // and the encoder, whose steps the start screen ignores.
    constexpr InputKey kKeys[] = {InputKeyRight, InputKeyLeft, InputKeyUp, InputKeyDown};

    const auto run_operations = [&](int count, uint32_t seed) {
        random.seed(seed);
        for (int i = 0; i < count; ++i) {
            const auto transport = [&]() -> HoldingTransport& {
                return *transports[pick(transports.size())];
            };
            switch (pick(10)) {
            case 0:
                if (transports.size() < kMostTransports) {
                    const auto transport_class = static_cast<StatePublisherTransportClass>(
                        pick(StatePublisherTransportClassMax));
                    transports.push_back(
                        std::make_unique<HoldingTransport>(publisher, transport_class));
                }
                break;
            case 1:
                if (!transports.empty())
                    transports.erase(transports.begin() + pick(transports.size()));
                break;
            case 2:
                if (!transports.empty())
                    state_publisher_set_paused(publisher, transport().handle(), pick(2));
                break;
            case 3:
                if (!transports.empty() && pick(4) == 0) {
                    state_publisher_send_complete_snapshot(publisher, transport().handle());
                }
                break;
            case 4:
                if (!transports.empty()) {
                    state_publisher_set_rate_limit(publisher, transport().handle(),
                                                   {pick(2000), pick(20)});
                }
                break;
            case 5: brightness_control_set_manual_brightness(brightness, pick(101)); break;
            case 6: audio_set_volume(audio, pick(101) / 100.0f); break;
            case 7: input_key_toggle(input, kKeys[pick(std::size(kKeys))]); break;
            case 8:
                if (!transports.empty()) transport().release_all();
                break;
            default: daxo_delay_ms(pick(50)); break;
            }
        }
        transports.clear();
        brightness_control_set_auto_brightness(brightness);
    };

    // The services reach their largest queues and buffers first; those stay.
    run_operations(kOperations / 5, 1);
    daxo_delay_ms(3000);
    const size_t free_before = test::free_heap_without_images();

    run_operations(kOperations, 20261229);
    // The other services' buffers come and go with what they were asked, by some hundred bytes
    // either way; a message or an update that stayed would cost more. Some other work may still be
    // under way at any one instant, so the heap is given the time to come back.
    EXPECT_TRUE(test::wait_until(
        [&] { return test::free_heap_without_images() + kOtherServicesNoise >= free_before; },
        1min))
        << memmgr_get_free_heap() << " bytes are free, " << free_before << " were";
}

}  // namespace
