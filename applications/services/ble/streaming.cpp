/*
 * Cuts each state message into numbered packets and sends them from a thread that exists only
 * between start and stop. The publisher's callback parks the newest message in `pending_` and
 * raises an event. The event loop takes the message, sends it packet by packet with a wait for
 * each confirmation, and turns the outcome into a longer or shorter period for the publisher.
 * `lock_` covers what the threads share, while the semaphore carries the confirmations and also
 * wakes a sender that is being stopped.
 */
#include "applications/services/ble/streaming.h"

#include <atomic>
#include <memory>

#include "applications/services/state_publisher/state_publisher.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "BleStream";
constexpr uint32_t kStackSize = 1536;

constexpr uint32_t kFrameIntervalMs = 1000;
constexpr uint32_t kShortestPeriodMs = 1000;
constexpr uint32_t kLongestPeriodMs = 5000;
// From 1000 ms, eight failed messages in a row reach the limit of 5000 ms.
constexpr int32_t kPeriodStepMs = 500;
constexpr uint8_t kGoodMessagesToSpeedUp = 10;

constexpr daxo::Milliseconds kPacketTimeout = 250ms;
constexpr daxo::Milliseconds kLockTimeout = 100ms;

// One bit each, since `on_events` tests them independently and may get several at once.
enum BleStreamingEvent : uint32_t {
    BleStreamingEventFramePending = 1 << 0,
    BleStreamingEventIncreaseFramePeriod = 1 << 1,
    BleStreamingEventDecreaseFramePeriod = 1 << 2,
    BleStreamingEventFrameExit = 1 << 3,
};

// Gives up after 100 ms, so that neither thread is held up for long by the other. After true the
// mutex is held, and the caller has to release it by hand.
bool try_lock(DaxoMutex* mutex) {
    return daxo_mutex_acquire(mutex, kLockTimeout.count()) == DaxoStatusOk;
}

}  // namespace

BleStreamingData ble_streaming_packet(std::span<const uint8_t> message, uint16_t num) {
    // Zeroed because a packet is written at its full size, even when the message's last bytes fill
    // only part of it.
    BleStreamingData packet{};
    const size_t offset = size_t{num} * BleStreamingData::kDataSize;
    // The offset must lie inside the message, which also rules out an empty one. The upper bound
    // keeps `count` within its 16 bits.
    daxo_check(offset < message.size() &&
               message.size() <= UINT16_MAX * BleStreamingData::kDataSize);
    packet.num = num;
    // Rounds up: 500 bytes make (500 + 230) / 231 = 3 packets, with 231, 231 and 38 bytes.
    packet.count = (message.size() + BleStreamingData::kDataSize - 1) / BleStreamingData::kDataSize;
    packet.size = std::min(message.size() - offset, BleStreamingData::kDataSize);
    memcpy(packet.data, message.data() + offset, packet.size);
    return packet;
}

struct BleStreaming : daxo::Pinned {
    explicit BleStreaming(Ble* ble) : ble_(ble) {}

    void start() {
        const daxo::Lock lock{lock_};
        if (run_) return;
        // Set before the thread exists, because `run` gives up at once when it finds this false.
        run_ = true;
        thread_ = std::make_unique<daxo::Thread>("BleStream", kStackSize,
                                                 daxo::bind<&BleStreaming::run>(this));
        thread_->start();
    }

    void stop() {
        {
            // Let go before the wait for the thread: `run` takes the same lock on its way out, and
            // holding it here would block both for good.
            const daxo::Lock lock{lock_};
            if (!run_) return;
            run_ = false;
            // Before the thread has its loop, it finds `run_` cleared once it has.
            if (loop_) daxo_event_loop_set_custom_event(loop_, BleStreamingEventFrameExit);
        }
        wait_tx_.release();  // A packet's wait ends, and with it the message.
        thread_.reset();     // Waits for the thread to end, and gives its stack back.
        DAXO_LOG_D(kTag, "Stream stopped");
    }

private:
    void run();
    void subscribe();
    void unsubscribe();
    void on_events(uint32_t events);
    bool send_data(const SharedByteArray_t* message);
    void adapt_period(bool is_sent);
    void change_period(int32_t step_ms);
    void raise(uint32_t events) { daxo_event_loop_set_custom_event(loop_, events); }

    // Other threads.
    void on_tx_done() { wait_tx_.release(); }
    void on_state_message(const SharedByteArray_t* data);

    Ble* ble_;
    daxo::Mutex lock_;  ///< Guards `loop_` and `pending_`, and the changes of `run_`.
    // Atomic because `send_data` reads it between packets without the lock.
    std::atomic<bool> run_ = false;
    DaxoEventLoop* loop_ = nullptr;
    // The newest message not yet taken, with a reference of its own; null when there is none.
    const SharedByteArray_t* pending_ = nullptr;
    // Released by a confirmation, and by `stop` to cut a wait short; `send_data` then finds `run_`
    // cleared before its next packet.
    daxo::Semaphore wait_tx_;

    // The stream's thread.
    StatePublisher* state_publisher_ = nullptr;
    StatePublisherTransportHandle handle_ = kStatePublisherNoTransport;
    uint32_t period_ms_ = kShortestPeriodMs;
    // Fully confirmed messages in a row. A failure, the tenth success or a change of period starts
    // the count again.
    uint8_t packet_cnt_ = 0;
    /// Only while streaming: a service that idles between phones keeps no stack for it.
    std::unique_ptr<daxo::Thread> thread_;
};

void BleStreaming::run() {
    daxo::EventLoop loop;
    // Set before `loop_` becomes visible to `stop`, so that an exit raised early already has its
    // handler.
    daxo_event_loop_set_custom_event_callback(loop, daxo::thunk<&BleStreaming::on_events>, this);
    {
        const daxo::Lock lock{lock_};
        if (!run_) return;
        loop_ = loop;
    }
    ble_uart_set_tx_done_callback(ble_, BleUartChannelHM10, daxo::thunk<&BleStreaming::on_tx_done>,
                                  this);
    subscribe();
    DAXO_LOG_D(kTag, "Stream start");
    // A stop between the check above and here has raised the exit already.
    loop.run();

    // Deliveries end before `pending_` and `loop_` are cleared, since `on_state_message` uses
    // both.
    unsubscribe();
    ble_uart_set_tx_done_callback(ble_, BleUartChannelHM10, nullptr, nullptr);
    const daxo::Lock lock{lock_};
    // Gives back the reference of a message that was parked but never sent.
    shared_byte_array_release(std::exchange(pending_, nullptr));
    loop_ = nullptr;
}

void BleStreaming::subscribe() {
    state_publisher_ = static_cast<StatePublisher*>(daxo_record_open(RECORD_STATE_PUBLISHER));
    handle_ = state_publisher_add_transport(state_publisher_, StatePublisherTransportClassBLE,
                                            kFrameIntervalMs, {period_ms_, 1},
                                            daxo::thunk<&BleStreaming::on_state_message>, this);
}

void BleStreaming::unsubscribe() {
    state_publisher_del_transport(state_publisher_, handle_);
    daxo_record_close(RECORD_STATE_PUBLISHER);
    state_publisher_ = nullptr;
    handle_ = kStatePublisherNoTransport;
    // The object outlives the stream, so the next one starts at 1000 ms again instead of this
    // link's last pace.
    period_ms_ = kShortestPeriodMs;
    packet_cnt_ = 0;
}

// On the publisher's thread, with its transports lock held: only hands the message over.
void BleStreaming::on_state_message(const SharedByteArray_t* data) {
    // A lock not won in time counts as congestion: this message is dropped and the period grows.
    if (!try_lock(lock_)) return raise(BleStreamingEventIncreaseFramePeriod);
    // Takes a reference to the new message and gives back that of the one it replaces. Only the
    // newest waits, so a slow link skips those in between.
    shared_byte_array_release(std::exchange(pending_, shared_byte_array_retain(data)));
    raise(BleStreamingEventFramePending);
    daxo_mutex_release(lock_);
}

void BleStreaming::on_events(uint32_t events) {
    if (events & BleStreamingEventFramePending) {
        const SharedByteArray_t* message = nullptr;
        // If the lock is not won, the message stays parked until the next frame event. Otherwise
        // its reference moves to `message` and is given back after the sending.
        if (try_lock(lock_)) {
            message = std::exchange(pending_, nullptr);
            daxo_mutex_release(lock_);
        }
        // Sent without the lock, so that the publisher's thread never waits for the phone.
        if (message) adapt_period(send_data(message));
        shared_byte_array_release(message);
    }
    // What `adapt_period` raises above is not in this copy of `events`; it comes with a later
    // call.
    if (events & BleStreamingEventIncreaseFramePeriod) change_period(kPeriodStepMs);
    if (events & BleStreamingEventDecreaseFramePeriod) change_period(-kPeriodStepMs);
    if (events & BleStreamingEventFrameExit) daxo_event_loop_stop(loop_);
}

/// True only when every packet was confirmed: a message with a packet missing is lost whole.
bool BleStreaming::send_data(const SharedByteArray_t* message) {
    const std::span<const uint8_t> bytes = shared_byte_array_view(message);
    // Counts as not sent. Without this, the packet built next would fail its check on the offset.
    if (bytes.empty()) return false;
    // The count is the same in each packet, so the first is built here just to learn it.
    const uint16_t count = ble_streaming_packet(bytes, 0).count;
    for (uint16_t num = 0; num < count; ++num) {
        if (!run_) return false;
        const BleStreamingData packet = ble_streaming_packet(bytes, num);
        // A confirmation that came late for an abandoned packet is not this one's.
        while (wait_tx_.acquire(0ms)) continue;
        ble_uart_tx_data(ble_, BleUartChannelHM10, &packet, sizeof packet);
        // One silence of 250 ms abandons the rest of the message.
        if (!wait_tx_.acquire(kPacketTimeout)) return false;
    }
    return true;
}

// Slows down after a single failure but speeds up only after ten successes in a row. At 2000 ms
// the tenth asks for 1500 ms; at 1000 ms it only restarts the count.
void BleStreaming::adapt_period(bool is_sent) {
    if (!is_sent) {
        packet_cnt_ = 0;
        return raise(BleStreamingEventIncreaseFramePeriod);
    }
    if (++packet_cnt_ < kGoodMessagesToSpeedUp) return;
    packet_cnt_ = 0;
    if (period_ms_ > kShortestPeriodMs) raise(BleStreamingEventDecreaseFramePeriod);
}

void BleStreaming::change_period(int32_t step_ms) {
    // Signed and wide, so that the range test sees the true value: 1000 - 500 gives 500, which is
    // refused. A step out of range is dropped, not clamped.
    const int64_t period = int64_t{period_ms_} + step_ms;
    if (period < kShortestPeriodMs || period > kLongestPeriodMs) return;
    if (!state_publisher_) return DAXO_LOG_W(kTag, "No state_publisher");
    period_ms_ = static_cast<uint32_t>(period);
    state_publisher_set_rate_limit(state_publisher_, handle_, {period_ms_, 1});
    packet_cnt_ = 0;
    DAXO_LOG_D(kTag, "New frame period: %ld", static_cast<long>(period_ms_));
}

BleStreaming* ble_streaming_alloc(Ble* ble) {
    daxo_check(ble);
    return new BleStreaming(ble);
}

// Any status but Connected stops the stream. Repeating a status changes nothing, as start and stop
// return early when there is nothing to do.
void ble_streaming_update(BleStreaming* streaming, BleServiceStatus status) {
    daxo_check(streaming && status <= BleServiceStatusError);
    status == BleServiceStatusConnected ? ble_streaming_start(streaming)
                                        : ble_streaming_stop(streaming);
}

void ble_streaming_start(BleStreaming* streaming) {
    daxo_check(streaming);
    streaming->start();
}

void ble_streaming_stop(BleStreaming* streaming) {
    daxo_check(streaming);
    streaming->stop();
}
