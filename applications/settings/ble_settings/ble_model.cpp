/*
 * Keeps a copy of the Bluetooth service's state and passes changes on to one callback. The service
 * publishes on its own thread, so the copy, the ready flag and the callback pair are guarded by
 * one lock. A change is stored first and announced afterwards, so a callback that reads the model
 * finds at least that state. A pairing timer runs beside this on the app's loop, if the model was
 * given one.
 */
#include "applications/settings/ble_settings/ble_model.h"

#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "BLE Model";
constexpr daxo::Milliseconds kPairingTime{300'000};

bool is_paired(BleServiceStatus status) {
    return status == BleServiceStatusConnectable || status == BleServiceStatusConnected;
}

}  // namespace

BleModel::BleModel(DaxoEventLoop* loop) {
    // Needs no lock: the subscriptions that let another thread write here are made further down.
    ready_ = ble_get_state(ble_, &state_);
    // Without a loop there is no timer, and start() then opens pairing with no time-out.
    if (loop) pairing_timer_.emplace(loop, daxo::bind<&BleModel::on_timeout>(this));
    ble_subscription_.emplace(ble_get_pubsub(ble_), daxo::bind<&BleModel::on_ble>(this));
    name_subscription_.emplace(device_name_get_state(device_name_),
                               daxo::bind<&BleModel::on_name>(this));
}

BleModel::~BleModel() {
    // Comes first, so that a notify() which takes the lock from now on finds no callback while the
    // subscriptions are being ended.
    set_state_callback(nullptr, nullptr);
    name_subscription_.reset();
    ble_subscription_.reset();
}

bool BleModel::ready() const {
    const daxo::Lock hold{lock_};
    return ready_;
}

BleState BleModel::state() const {
    const daxo::Lock hold{lock_};
    return state_;
}

bool BleModel::is_device_paired() const {
    // Goes through state(), which takes the lock, so it is not for code that already holds it.
    return is_paired(state().status);
}

void BleModel::name(DaxoString* name) const {
    device_name_get(device_name_, name);
}

void BleModel::set_state_callback(BleModelStateCallback callback, void* context) {
    const daxo::Lock hold{lock_};
    callback_ = callback;
    context_ = context;
}

void BleModel::start() {
    if (!ble_start(ble_)) DAXO_LOG_W(kTag, "Start failed");
    // The timer starts even when the service refused, so a waiting scene still gets its time-out.
    if (pairing_timer_) pairing_timer_->start(kPairingTime);
}

void BleModel::stop() {
    if (!ble_stop(ble_)) DAXO_LOG_W(kTag, "Stop failed");
    end_pairing_time();
}

void BleModel::end_pairing_time() {
    if (pairing_timer_) pairing_timer_->stop();
}

bool BleModel::forget() {
    if (ble_forget(ble_)) return true;
    DAXO_LOG_W(kTag, "Forget failed");
    return false;
}

/// On the publishing thread.
void BleModel::on_ble(const BleState& state) {
    {
        // The lock is held for this block alone, because notify() takes it again.
        const daxo::Lock hold{lock_};
        state_ = state;
        ready_ = true;
    }
    // The pairing timer belongs to the app's loop, where the scene that follows stops it.
    notify(BleModelStateEventBleChanged);
}

void BleModel::notify(BleModelStateEvent event) {
    BleModelStateCallback callback;
    void* context;
    {
        const daxo::Lock hold{lock_};
        callback = callback_;
        context = context_;
    }
    // Called with the lock released, so the callback may use state() or set_state_callback(). Both
    // values were copied under one lock, so a callback never gets another one's context.
    if (callback) callback(event, context);
}
