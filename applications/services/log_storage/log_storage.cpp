#include "applications/services/log_storage/log_storage.h"

#include "applications/services/device_info/device_info.h"
#include "applications/services/log_storage/capture.h"
#include "applications/services/storage/storage.h"
#include "targets/k21/daxo_hal/daxo_hal_serial_control.h"

using log_storage::Capture;

namespace {

constexpr char kTag[] = "LogStorage";
constexpr uint32_t kRemoteBaudRate = 230400;
// A fault makes many services log at once, all before this thread runs again, and the fault's own
// line comes last: the dump that follows must have it. The co-processor's bytes come one at a time
// from an interrupt, which this thread follows closely.
constexpr size_t kLocalStreamSize = 2048;
constexpr size_t kRemoteStreamSize = 256;

bool write(File* file, std::string_view text) {
    return storage_file_write(file, text.data(), text.size()) == text.size();
}

void append_property(const char* key, const char* value, bool, void* text) {
    daxo_string_cat_printf(static_cast<DaxoString*>(text), "%s: %s\r\n", key, value);
}

bool write_device_info(File* file) {
    const daxo::Record<DeviceInfo> device_info{RECORD_DEVICE_INFO};
    const daxo::String text{"[------ Device Info ------]\r\n"};
    device_info_query(device_info, append_property, '_', text.get());
    return write(file, text.view());
}

bool write_log(File* file, std::string_view heading, Capture& capture) {
    if (!write(file, heading)) return false;
    const auto [older, newer] = capture.lines();
    return write(file, older) && write(file, newer);
}

}  // namespace

struct LogStorage {
    LogStorage() {
        daxo_check(daxo_log_add_handler({daxo::thunk<&Capture::offer>, &local_}));
        start_remote();
    }

    void run() { loop_.run(); }

    bool dump(const char* path) {
        return requests_.call([&] { return write_dump(path); });
    }

    void suspend_remote() {
        requests_.call([this] {
            if (suspensions_++ == 0) stop_remote();
        });
    }

    void resume_remote() {
        requests_.call([this] {
            if (suspensions_ > 0 && --suspensions_ == 0) start_remote();
        });
    }

private:
    bool write_dump(const char* path);
    void start_remote();
    void stop_remote();
    void on_serial(DaxoHalSerialHandle* serial, DaxoHalSerialRxEvent event);

    daxo::EventLoop loop_;
    daxo::Requests requests_{loop_, 4};
    daxo::Record<Storage> storage_{RECORD_STORAGE};
    Capture local_{loop_, kLocalStreamSize, "Local log overrun occurred"};
    Capture remote_{loop_, kRemoteStreamSize, "Remote log overrun occurred"};
    DaxoHalSerialHandle* serial_ = nullptr;
    size_t suspensions_ = 0;
};

bool LogStorage::write_dump(const char* path) {
    const OwnedFile file{storage_};
    if (!storage_file_open(file, path, FSAM_WRITE, FSOM_CREATE_ALWAYS)) {
        DAXO_LOG_E(kTag, "Failed to open file %s", path);
        return false;
    }
    if (!write_device_info(file) || !write_log(file, "\r\n[------ STM32U5 ------]\r\n", local_) ||
        !write_log(file, "\r\n[------ SiWG917 ------]\r\n", remote_) || !storage_file_close(file)) {
        DAXO_LOG_E(kTag, "Failed to write log data to file");
        return false;
    }
    DAXO_LOG_I(kTag, "Log dump saved to %s", path);
    return true;
}

void LogStorage::start_remote() {
    serial_ = daxo_hal_serial_control_acquire(DaxoHalSerialIdUsart2);
    daxo_check(serial_, "The co-processor's log port is in use");
    daxo_hal_serial_init(serial_, kRemoteBaudRate);
    daxo_hal_serial_set_rx_callback(serial_, daxo::thunk<&LogStorage::on_serial>, this);
    daxo_hal_serial_async_rx_start(serial_, false);
}

void LogStorage::stop_remote() {
    daxo_hal_serial_async_rx_stop(serial_);
    daxo_hal_serial_set_rx_callback(serial_, nullptr, nullptr);
    daxo_hal_serial_control_release(std::exchange(serial_, nullptr));
}

void LogStorage::on_serial(DaxoHalSerialHandle* serial, DaxoHalSerialRxEvent event) {
    if (!(event & DaxoHalSerialRxEventData)) return;
    while (daxo_hal_serial_rx_available(serial)) {
        const uint8_t byte = daxo_hal_serial_rx(serial);
        remote_.offer(&byte, 1);
    }
}

bool log_storage_dump(LogStorage* log_storage, const char* path) {
    daxo_check(log_storage);
    return log_storage->dump(path ? path : kLogStorageDefaultPath);
}

void log_storage_suspend_remote(LogStorage* log_storage) {
    daxo_check(log_storage);
    log_storage->suspend_remote();
}

void log_storage_resume_remote(LogStorage* log_storage) {
    daxo_check(log_storage);
    log_storage->resume_remote();
}

int32_t log_storage_srv(void*) {
    auto* log_storage = new LogStorage;
    daxo_record_create(RECORD_LOG_STORAGE, log_storage);
    log_storage->run();
    return 0;
}
