#include "applications/services/ble/gatt_service.h"

#include "applications/services/intercom/deadline.h"

namespace ble {
namespace {

constexpr char kTag[] = "BleServiceU5";
constexpr daxo::Milliseconds kWriteTimeout = 250ms;

}  // namespace

GattService::GattService(const BleServiceConfig& config, DaxoEventLoop* loop, Observer observer)
    : config_(config),
      observer_(observer),
      run_due_(loop, daxo::bind<&GattService::run>(this)),
      characteristics_(config.characteristics.begin(), config.characteristics.end()) {}

void GattService::init(IntercomChannel* channel) {
    const daxo::Lock lock{mutex_};
    channel_ = channel;
    start();
    send_due(BleServiceCommandInit, BleIntercomFrameTypeRequest);
}

void GattService::deinit() {
    const daxo::Lock lock{mutex_};
    channel_ = nullptr;
    ready_ = false;
    for (Characteristic& characteristic : characteristics_) characteristic.reset();
}

void GattService::run() {
    const daxo::Lock lock{mutex_};
    if (!channel_) return;
    refresh();
    if (ready_) send_due(BleServiceCommandUpdate, BleIntercomFrameTypeRequest);
}

void GattService::process(const Frame& frame) {
    const daxo::Lock lock{mutex_};
    const BleIntercomFrameHeader& header = frame.header;
    if (!channel_) return DAXO_LOG_E(kTag, "%s - frame for a service that is down", name());
    if (!header.result) {
        const daxo::String error{daxo_string_alloc_printf("Error, frame_type: %d, cmd: %d",
                                                          header.frame_type, header.command)};
        return fail(error.c_str());
    }
    if (header.command == BleServiceCommandUpdate) return on_update(frame.data);
    if (header.command == BleServiceCommandInit &&
        header.frame_type != BleIntercomFrameTypeRequest) {
        return on_init_answer(frame.data);
    }
    DAXO_LOG_E(kTag, "%s - unknown command %d", name(), header.command);
}

void GattService::on_init_answer(ByteView pack) {
    if (!parse_pack(pack)) DAXO_LOG_W(kTag, "Update command error");
    ready_ = true;
    observer_(*this);
    // What has changed since the first values left.
    send_due(BleServiceCommandUpdate, BleIntercomFrameTypeRequest);
}

void GattService::on_update(ByteView pack) {
    if (!parse_pack(pack)) return DAXO_LOG_W(kTag, "%s - update decode error", name());
    send_due(BleServiceCommandUpdate, BleIntercomFrameTypeResponse);
}

bool GattService::parse_pack(ByteView pack) {
    const auto count = take<uint32_t>(pack);
    if (!count) return false;
    for (uint32_t i = 0; i < *count; ++i) {
        const auto element = take<BleCharacteristicData>(pack);
        if (!element || element->index >= characteristics_.size()) return false;
        const size_t size = element->data_size;
        if (size > pack.size()) return false;
        if (!characteristics_[element->index].decode(*element, pack.first(size))) return false;
        pack = pack.subspan(size);
    }
    return true;
}

void GattService::send_due(BleServiceCommandEnum command, BleIntercomFrameType type) {
    const uint32_t count = std::ranges::count_if(characteristics_, &Characteristic::is_due);
    if (count == 0) return;

    Bytes pack;
    append(pack, bytes_of(count));
    for (size_t index = 0; index < characteristics_.size(); ++index) {
        if (characteristics_[index].is_due()) characteristics_[index].encode(index, pack);
    }
    const BleIntercomFrameHeader header{
        .result = true,
        .command = command,
        .service_index = config_.index,
        .num = sequence_,
        .source = BleIntercomFrameSourceService,
        .frame_type = type,
    };
    if (!send_frame(channel_, header, pack)) return fail("Unable to send data via intercom");
    ++sequence_;
}

void GattService::fail(const char* error) {
    channel_ = nullptr;
    ready_ = false;
    error_ = error;
    observer_(*this);
}

void GattService::write(size_t index, ByteView value) {
    daxo_check(index < characteristics_.size() && value.data() && !value.empty());
    Characteristic& characteristic = characteristics_[index];
    // The wait is outside the lock, which the service thread needs to take the confirmation.
    const intercom::Deadline deadline{kWriteTimeout};
    do {
        const daxo::Lock lock{mutex_};
        if (!characteristic.is_in_flight()) {
            if (characteristic.set(value)) request_run();
            return;
        }
    } while (characteristic.await_landing(deadline.left()));
    DAXO_LOG_W(kTag, "%s - Lock failed!", characteristic.name());
    DAXO_LOG_W(kTag, "%s - local set data failed!", characteristic.name());
}

void GattService::set_update_callback(size_t index, Characteristic::UpdateCallback callback) {
    const daxo::Lock lock{mutex_};
    auto& present = characteristics_[index].on_update;
    if (!present || !callback) present = callback;
}

void GattService::set_done_callback(size_t index, Characteristic::DoneCallback callback) {
    const daxo::Lock lock{mutex_};
    characteristics_[index].on_done = callback;
}

}  // namespace ble
