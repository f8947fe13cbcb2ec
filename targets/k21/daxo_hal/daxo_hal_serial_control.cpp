#include "targets/k21/daxo_hal/daxo_hal_serial_control.h"

#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/serial_port.h"

namespace {

constexpr uint32_t kStackSize = 768;
constexpr uint32_t kQueueLength = 8;
constexpr DaxoHalSerialId kDefaultLogPort = DaxoHalSerialIdUsart6;
constexpr uint32_t kDefaultLogBaudRate = 230'400;
constexpr uint32_t kMinLogBaudRate = 9600;
constexpr uint32_t kMaxLogBaudRate = 4'000'000;

void daxo_hal_serial_control_log_callback(const uint8_t* data, size_t size, void* context) {
    if (size == 0) return;
    auto* handle = static_cast<DaxoHalSerialHandle*>(context);
    daxo_hal_serial_tx(handle, data, size, DaxoWaitForever);
    // This is a crash report, and the reset that follows would cut off what is in the FIFO.
    if (cpu_interrupts_masked()) serial_drain(handle);
}

/// Its state is touched by its own thread only; other threads come in through `requests`.
class DaxoHalSerialControl {
public:
    DaxoHalSerialControl() {
        for (uint8_t id = 0; id < DaxoHalSerialIdMax; ++id) handles_[id].id = DaxoHalSerialId{id};
    }

    daxo::Requests requests{kQueueLength};

    DaxoHalSerialHandle* handle(DaxoHalSerialId id) {
        daxo_check(id < DaxoHalSerialIdMax, "Invalid serial id");
        return &handles_[id];
    }

    bool acquire(DaxoHalSerialHandle* handle) {
        if (handle->in_use) return false;
        if (handle->id == log_id_) detach_log();
        handle->in_use = true;
        return true;
    }

    void release(DaxoHalSerialHandle* handle) {
        daxo_assert(handle->in_use);
        daxo_hal_serial_deinit(handle);
        handle->in_use = false;
        if (handle->id == log_id_) attach_log(handle);
    }

    void configure_log(DaxoHalSerialId id, uint32_t baud_rate) {
        detach_log();
        log_id_ = id;
        log_baud_rate_ = baud_rate;
        if (id != DaxoHalSerialIdMax && !handles_[id].in_use) attach_log(&handles_[id]);
    }

private:
    void attach_log(DaxoHalSerialHandle* handle) {
        log_serial_ = handle;
        daxo_hal_serial_init(handle, log_baud_rate_);
        daxo_log_add_handler({daxo_hal_serial_control_log_callback, handle});
    }

    void detach_log() {
        if (!log_serial_) return;
        daxo_log_remove_handler({daxo_hal_serial_control_log_callback, log_serial_});
        serial_drain(log_serial_);
        daxo_hal_serial_deinit(log_serial_);
        log_serial_ = nullptr;
    }

    DaxoHalSerialHandle handles_[DaxoHalSerialIdMax]{};
    DaxoHalSerialId log_id_ = DaxoHalSerialIdMax;
    uint32_t log_baud_rate_ = 0;
    DaxoHalSerialHandle* log_serial_ = nullptr;
};

DaxoHalSerialControl* control;

int32_t serve(void* started) {
    control = new DaxoHalSerialControl;
    static_cast<daxo::Reply<>*>(started)->send();
    for (;;) control->requests.serve();
}

}  // namespace

void daxo_hal_serial_control_init() {
    daxo_check(!control);
    daxo::Reply<> started;
    DaxoThread* thread =
        daxo_thread_alloc_service("SerialControlDriver", kStackSize, serve, &started);
    daxo_thread_set_priority(thread, DaxoThreadPriorityHighest);
    daxo_thread_start(thread);
    started.wait();
    daxo_hal_serial_control_set_logging_config(kDefaultLogPort, kDefaultLogBaudRate);
}

DaxoHalSerialHandle* daxo_hal_serial_control_acquire(DaxoHalSerialId serial_id) {
    daxo_check(control);
    DaxoHalSerialHandle* handle = control->handle(serial_id);
    return control->requests.call([&] { return control->acquire(handle); }) ? handle : nullptr;
}

void daxo_hal_serial_control_release(DaxoHalSerialHandle* handle) {
    daxo_check(control && handle);
    control->requests.call([&] { control->release(handle); });
}

bool daxo_hal_serial_control_is_in_use(DaxoHalSerialId serial_id) {
    daxo_check(control);
    return control->requests.call([&] { return control->handle(serial_id)->in_use; });
}

void daxo_hal_serial_control_set_logging_config(DaxoHalSerialId serial_id, uint32_t baud_rate) {
    daxo_check(serial_id <= DaxoHalSerialIdMax);
    daxo_check(baud_rate >= kMinLogBaudRate && baud_rate <= kMaxLogBaudRate);
    if (!control) return;
    if (serial_id != DaxoHalSerialIdMax) {
        daxo_check(daxo_hal_serial_is_baud_rate_supported(control->handle(serial_id), baud_rate));
    }
    control->requests.call([&] { control->configure_log(serial_id, baud_rate); });
}
