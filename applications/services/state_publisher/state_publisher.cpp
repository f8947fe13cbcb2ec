#include "applications/services/state_publisher/state_publisher.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "applications/services/gui/gui.h"
#include "applications/services/state_publisher/publisher.h"
#include "applications/services/state_publisher/rate_limiter.h"
#include "applications/services/state_publisher/sources.h"
#include "applications/services/time/time.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "StPubSrv";

constexpr size_t kTransportSlots = 16;
constexpr size_t kSequentialUpdatesMax = 128;
constexpr uint32_t kControlQueueSize = 64;
constexpr uint32_t kPublishQueueSize = 16;
constexpr daxo::Milliseconds kHeartbeatPeriod = 991ms;
/// The deepest fetch, of the updater's settings, takes some 1.7 KiB on the chip (the stack report);
/// the rest is room for a log line's sink and for what a source may add.
constexpr uint32_t kFetchStack = 4096;

/// Input events are the one kind of which every update is sent, not just the newest.
constexpr pb_size_t kSequentialKind = KVZ_State_StateUpdate_input_tag;

/// Update progress and the last check, which a snapshot does not carry and so must not clear.
constexpr pb_size_t kKindsKeptBySnapshot[] = {KVZ_State_StateUpdate_update_state_tag,
                                              KVZ_State_StateUpdate_update_check_tag};

enum MessageType : uint8_t {
    MessageTypeTransportResumed,
    MessageTypeSnapshotOwed,
    MessageTypesCount,
};

struct ControlMessage {
    MessageType type;
};

struct PublishMessage {
    KVZ_State_StateUpdate* data;
    uint8_t stream_flags;
    bool heartbeat;
};

struct Transport {
    bool valid = false;
    /// Asked for and not yet handed over: asking again adds nothing.
    bool snapshot_owed = false;
    /// Tells a slot's transports apart, for a snapshot gathered while one left and another came.
    uint32_t generation = 0;
    uint8_t flags = 0;
    uint32_t frame_interval_ms = 0;
    RateLimiter limiter{};
    std::vector<SharedStateUpdate> seq_updates;
    std::array<SharedStateUpdate, kStateUpdateKindMax + 1> state_updates;
    StatePublisherPublishCb cb = nullptr;
    void* cb_context = nullptr;

    void forget_pending() {
        snapshot_owed = false;
        seq_updates = {};  // with its capacity: the slot outlives the transport
        for (SharedStateUpdate& update : state_updates) update.reset();
    }
};

int64_t monotonic_ms() {
    return static_cast<int64_t>(daxo_get_uptime_ms());
}

}  // namespace

struct StatePublisher {
    void run() { loop_.run(); }
    void start();

    StatePublisherTransportHandle add_transport(StatePublisherTransportClass transport_class,
                                                uint32_t frame_interval_ms, RateLimiterLimit limit,
                                                StatePublisherPublishCb cb, void* context);
    void del_transport(StatePublisherTransportHandle handle);
    void set_rate_limit(StatePublisherTransportHandle handle, RateLimiterLimit limit);
    void set_paused(StatePublisherTransportHandle handle, bool paused);
    void send_complete_snapshot(StatePublisherTransportHandle handle);

    void schedule(KVZ_State_StateUpdate* update, uint8_t flags);
    void store(KVZ_State_StateUpdate* update, uint8_t flags);
    void request_fetch(uint32_t flags) { daxo_event_flag_set(fetch_flags_, flags); }
    ScreenStreamer* screen_streamer() const { return screen_streamer_front_.get(); }

private:
    Transport& transport(StatePublisherTransportHandle handle);
    void on_control(const ControlMessage& message);
    void on_publish(const PublishMessage& first);
    void on_heartbeat();
    void send_owed_snapshots();
    void on_rate_limiter_timer();
    void restart_rate_limiter_timer(uint32_t wait_ms);
    uint32_t send_out(uint8_t flags, bool heartbeat);
    bool send_out_for_transport(Transport& transport, bool heartbeat);
    void update_screen_streamer_outputs();
    void fetch();

    daxo::EventLoop loop_;
    daxo::LoopQueue<ControlMessage> control_queue_{loop_, kControlQueueSize,
                                                   daxo::bind<&StatePublisher::on_control>(this)};
    daxo::LoopQueue<PublishMessage> publish_queue_{loop_, kPublishQueueSize,
                                                   daxo::bind<&StatePublisher::on_publish>(this)};
    DaxoThreadId main_thread_id_ = daxo_thread_get_current_id();
    daxo::LoopTimer heartbeat_timer_{loop_, daxo::bind<&StatePublisher::on_heartbeat>(this),
                                     DaxoEventLoopTimerTypePeriodic};
    daxo::LoopTimer rate_limiter_timer_{loop_,
                                        daxo::bind<&StatePublisher::on_rate_limiter_timer>(this)};
    daxo::Record<Gui> gui_{RECORD_GUI};
    daxo::Owned<ScreenStreamer, screen_streamer_free> screen_streamer_front_;
    daxo::Mutex transports_mutex_{DaxoMutexTypeRecursive};
    std::array<Transport, kTransportSlots> transports_;
    std::atomic<bool> resume_posted_ = false;
    daxo::Owned<DaxoEventFlag, daxo_event_flag_free> fetch_flags_{daxo_event_flag_alloc()};
    std::unique_ptr<daxo::Thread> fetch_thread_;
    StateSources* sources_ = nullptr;
};

void StatePublisher::start() {
    screen_streamer_front_.reset(
        screen_streamer_alloc(GuiDisplayIdFront, gui_, screen_streamer_callback, this));
    // The sources ask for fetches as they subscribe; the flags keep those for the thread.
    sources_ = state_publisher_subscribe(this);
    fetch_thread_ = std::make_unique<daxo::Thread>("StatePublisherFetch", kFetchStack,
                                                   daxo::bind<&StatePublisher::fetch>(this));
    fetch_thread_->start();
    screen_streamer_start(screen_streamer_front_);
    heartbeat_timer_.start(kHeartbeatPeriod);
}

Transport& StatePublisher::transport(StatePublisherTransportHandle handle) {
    daxo_check(handle < kTransportSlots && transports_[handle].valid);
    return transports_[handle];
}

StatePublisherTransportHandle StatePublisher::add_transport(
    StatePublisherTransportClass transport_class, uint32_t frame_interval_ms,
    RateLimiterLimit limit, StatePublisherPublishCb cb, void* context) {
    daxo_check(transport_class < StatePublisherTransportClassMax && cb);
    daxo::Lock lock{transports_mutex_};
    size_t slot = 0;
    while (slot < kTransportSlots && transports_[slot].valid) ++slot;
    daxo_check(slot < kTransportSlots);

    Transport& transport = transports_[slot];
    transport.valid = true;
    ++transport.generation;
    transport.flags = 1 << transport_class;
    transport.frame_interval_ms = frame_interval_ms;
    transport.limiter = rate_limiter_init(limit);
    transport.cb = cb;
    transport.cb_context = context;
    update_screen_streamer_outputs();
    return slot;
}

void StatePublisher::del_transport(StatePublisherTransportHandle handle) {
    daxo::Lock lock{transports_mutex_};
    Transport& slot = transport(handle);
    slot.valid = false;
    // What waited was news for this transport only; the slot's next one must not get it.
    slot.forget_pending();
    update_screen_streamer_outputs();
}

void StatePublisher::set_rate_limit(StatePublisherTransportHandle handle, RateLimiterLimit limit) {
    daxo::Lock lock{transports_mutex_};
    rate_limiter_set_limit(&transport(handle).limiter, limit);
}

void StatePublisher::set_paused(StatePublisherTransportHandle handle, bool paused) {
    bool was_paused;
    {
        daxo::Lock lock{transports_mutex_};
        was_paused = rate_limiter_set_paused(&transport(handle).limiter, paused);
    }
    if (paused || !was_paused) return;

    const ControlMessage resumed{MessageTypeTransportResumed};
    if (daxo_thread_get_current_id() == main_thread_id_) {
        on_control(resumed);
        return;
    }
    // One message sends out to every transport, so one is enough however many resume meanwhile;
    // and the caller, a transport's own thread, is never held for it.
    if (resume_posted_.exchange(true)) return;
    if (!control_queue_.put(resumed, 0ms)) {
        resume_posted_ = false;
        DAXO_LOG_E(kTag, "Failed to put an item into message queue.");
    }
}

void StatePublisher::send_complete_snapshot(StatePublisherTransportHandle handle) {
    {
        daxo::Lock lock{transports_mutex_};
        if (std::exchange(transport(handle).snapshot_owed, true)) return;
    }
    // Gathered on this service's thread, never the caller's: a client that asks again and again
    // must not hold the thread that serves it and others. Should the message find no room, the
    // next heartbeat hands the snapshot over.
    if (!control_queue_.put({MessageTypeSnapshotOwed}, 0ms)) {
        DAXO_LOG_W(kTag, "Control queue full, snapshot delayed");
    }
}

void StatePublisher::send_owed_snapshots() {
    struct Owed {
        size_t slot;
        uint32_t generation;
    };
    std::vector<Owed> owed;
    {
        // A paused transport's snapshot waits for its resume, as everything else does. Its pending
        // updates are emptied before gathering, so that one filed meanwhile is sent after it.
        daxo::Lock lock{transports_mutex_};
        for (size_t slot = 0; slot < kTransportSlots; ++slot) {
            Transport& each = transports_[slot];
            if (!each.valid || !each.snapshot_owed || each.limiter.paused) continue;
            owed.push_back({slot, each.generation});
            std::array<SharedStateUpdate, std::size(kKindsKeptBySnapshot)> kept;
            auto& pending = each.state_updates;
            for (size_t i = 0; i < kept.size(); ++i)
                kept[i] = std::move(pending[kKindsKeptBySnapshot[i]]);
            for (SharedStateUpdate& update : pending) update.reset();
            for (size_t i = 0; i < kept.size(); ++i)
                pending[kKindsKeptBySnapshot[i]] = std::move(kept[i]);
        }
    }
    if (owed.empty()) return;

    // One gathering serves every transport that waits for one.
    const std::vector<SharedStateUpdate> snapshot = state_publisher_collect_all(sources_);
    std::vector<const KVZ_State_StateUpdate*> updates;
    updates.reserve(snapshot.size());
    for (const SharedStateUpdate& update : snapshot) updates.push_back(update.get());
    ByteArray_t encoded{};
    const bool is_encoded = state_encode(time_get_timestamp_ms(), updates, nullptr, &encoded);
    SharedByteArray_t* message = is_encoded ? shared_byte_array_alloc(&encoded) : nullptr;

    daxo::Lock lock{transports_mutex_};
    for (const Owed& each : owed) {
        Transport& slot = transports_[each.slot];
        if (!slot.valid || slot.generation != each.generation) continue;
        slot.snapshot_owed = false;
        if (message) slot.cb(message, slot.cb_context);
    }
    if (message) shared_byte_array_release(message);
}

void StatePublisher::schedule(KVZ_State_StateUpdate* update, uint8_t flags) {
    if (publish_queue_.put({update, flags, false}, 0ms)) return;
    DAXO_LOG_E(kTag, "Queue full, update dropped");
    state_publisher_free_state_update(update);
}

void StatePublisher::store(KVZ_State_StateUpdate* update, uint8_t flags) {
    daxo_check(update && update->which_state >= 1 && update->which_state <= kStateUpdateKindMax);
    const SharedStateUpdate shared{update};
    daxo::Lock lock{transports_mutex_};
    for (Transport& slot : transports_) {
        if (!slot.valid || !(slot.flags & flags)) continue;
        if (update->which_state == kSequentialKind) {
            if (slot.seq_updates.size() >= kSequentialUpdatesMax) {
                DAXO_LOG_W(kTag, "Sequential updates full, dropping");
                slot.seq_updates.clear();
            }
            slot.seq_updates.push_back(shared);
        } else {
            slot.state_updates[update->which_state] = shared;
        }
    }
}

void StatePublisher::on_control(const ControlMessage& message) {
    daxo_check(message.type < MessageTypesCount);
    send_owed_snapshots();
    if (message.type == MessageTypeTransportResumed) {
        resume_posted_ = false;
        restart_rate_limiter_timer(send_out(StreamFlagAll, false));
    }
}

void StatePublisher::on_publish(const PublishMessage& first) {
    uint8_t flags = 0;
    bool heartbeat = false;
    std::optional<PublishMessage> message = first;
    do {
        if (message->data) store(message->data, message->stream_flags);
        flags |= message->stream_flags;
        heartbeat |= message->heartbeat;
    } while ((message = publish_queue_.take(0ms)));

    send_owed_snapshots();
    restart_rate_limiter_timer(heartbeat ? send_out(StreamFlagAll, true) : send_out(flags, false));
}

void StatePublisher::on_heartbeat() {
    if (!publish_queue_.put({nullptr, 0, true}, 0ms)) {
        DAXO_LOG_E(kTag, "Queue full, heartbeat dropped");
    }
}

void StatePublisher::on_rate_limiter_timer() {
    restart_rate_limiter_timer(send_out(StreamFlagAll, false));
}

void StatePublisher::restart_rate_limiter_timer(uint32_t wait_ms) {
    if (wait_ms == kRateLimiterNoWait) {
        rate_limiter_timer_.stop();
    } else {
        rate_limiter_timer_.start(daxo::Milliseconds{std::max<uint32_t>(wait_ms, 1)});
    }
}

uint32_t StatePublisher::send_out(uint8_t flags, bool heartbeat) {
    struct Send {
        StatePublisher* publisher;
        Transport* transport;

        static bool call(void* context, bool heartbeat) {
            auto* send = static_cast<Send*>(context);
            return send->publisher->send_out_for_transport(*send->transport, heartbeat);
        }
    };

    daxo::Lock lock{transports_mutex_};
    const int64_t now = monotonic_ms();
    uint32_t wait_ms = kRateLimiterNoWait;
    for (Transport& slot : transports_) {
        // One that waits for a snapshot gets it first, and what was filed since after it.
        if (!slot.valid || !(slot.flags & flags) || slot.snapshot_owed) continue;
        Send send{this, &slot};
        wait_ms = std::min(wait_ms, rate_limiter_send_if_allowed(&slot.limiter, now, Send::call,
                                                                 &send, heartbeat));
    }
    return wait_ms;
}

bool StatePublisher::send_out_for_transport(Transport& slot, bool heartbeat) {
    std::vector<SharedStateUpdate> taken = std::move(slot.seq_updates);
    slot.seq_updates = {};
    for (SharedStateUpdate& update : slot.state_updates) {
        if (update) taken.push_back(std::move(update));
    }
    if (taken.empty() && !heartbeat) return false;

    std::vector<const KVZ_State_StateUpdate*> updates;
    updates.reserve(taken.size());
    for (const SharedStateUpdate& update : taken) updates.push_back(update.get());
    ByteArray_t encoded{};
    if (state_encode(time_get_timestamp_ms(), updates, nullptr, &encoded)) {
        SharedByteArray_t* message = shared_byte_array_alloc(&encoded);
        slot.cb(message, slot.cb_context);
        shared_byte_array_release(message);
    }
    return true;
}

void StatePublisher::update_screen_streamer_outputs() {
    for (uint8_t transport_class = 0; transport_class < StatePublisherTransportClassMax;
         ++transport_class) {
        uint32_t interval_ms = UINT32_MAX;
        bool any = false;
        for (const Transport& slot : transports_) {
            if (!slot.valid || slot.flags != 1 << transport_class) continue;
            any = true;
            interval_ms = std::min(interval_ms, slot.frame_interval_ms);
        }
        const auto as_class = static_cast<StatePublisherTransportClass>(transport_class);
        if (any) {
            screen_streamer_enable_output(screen_streamer_front_, as_class, interval_ms);
        } else {
            screen_streamer_disable_output(screen_streamer_front_, as_class);
        }
    }
}

void StatePublisher::fetch() {
    for (;;) {
        const uint32_t flags =
            daxo_event_flag_wait(fetch_flags_, FetchFlagAll, DaxoFlagWaitAny, DaxoWaitForever);
        if (flags & DaxoFlagError) continue;
        if (!(flags & FetchFlagAll)) continue;
        state_publisher_store(sources_, flags & FetchFlagAll);
        if (!publish_queue_.put({nullptr, StreamFlagAll, false}, 0ms)) {
            DAXO_LOG_E(kTag, "Queue full, update postponed");
        }
    }
}

// Public calls

StatePublisherTransportHandle state_publisher_add_transport(
    StatePublisher* instance, StatePublisherTransportClass transport_class,
    uint32_t frame_interval_ms, RateLimiterLimit rate_limit, StatePublisherPublishCb cb,
    void* context) {
    daxo_check(instance);
    return instance->add_transport(transport_class, frame_interval_ms, rate_limit, cb, context);
}

void state_publisher_del_transport(StatePublisher* instance, StatePublisherTransportHandle handle) {
    daxo_check(instance);
    instance->del_transport(handle);
}

void state_publisher_set_rate_limit(StatePublisher* instance, StatePublisherTransportHandle handle,
                                    RateLimiterLimit rate_limit) {
    daxo_check(instance);
    instance->set_rate_limit(handle, rate_limit);
}

void state_publisher_set_paused(StatePublisher* instance, StatePublisherTransportHandle handle,
                                bool paused) {
    daxo_check(instance);
    instance->set_paused(handle, paused);
}

void state_publisher_send_complete_snapshot(StatePublisher* instance,
                                            StatePublisherTransportHandle handle) {
    daxo_check(instance);
    instance->send_complete_snapshot(handle);
}

bool state_publisher_serialize_error_message(ByteArray_t* buf, KVZ_Error_Severity severity,
                                             KVZ_Error_Cause cause) {
    daxo_check(buf);
    byte_array_clear(buf);
    const KVZ_Error_Error error{cause, severity};
    return state_encode(time_get_timestamp_ms(), {}, &error, buf);
}

void state_publisher_schedule_state_update(StatePublisher* instance, KVZ_State_StateUpdate* update,
                                           StreamFlag flags) {
    daxo_check(instance && update);
    instance->schedule(update, flags);
}

void state_publisher_store_state_update(StatePublisher* instance, KVZ_State_StateUpdate* update,
                                        StreamFlag flags) {
    daxo_check(instance);
    instance->store(update, flags);
}

void state_publisher_request_fetch(StatePublisher* instance, uint32_t fetch_flags) {
    daxo_check(instance);
    instance->request_fetch(fetch_flags);
}

ScreenStreamer* state_publisher_get_screen_streamer(StatePublisher* instance) {
    daxo_check(instance);
    return instance->screen_streamer();
}

int32_t state_publisher_srv(void*) {
    DAXO_LOG_I(kTag, "Service starting...");
    auto* publisher = new StatePublisher;  // Services never end.
    publisher->start();
    daxo_record_create(RECORD_STATE_PUBLISHER, publisher);
    publisher->run();
    return 0;
}
