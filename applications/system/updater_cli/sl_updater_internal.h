/// The flasher inside, for its two halves: the run (`sl_updater.cpp`) takes the port, resets the
/// co-processor and gathers what its boot loader says; the dialogue (`sl_boot_dialogue.cpp`)
/// answers each prompt and decides when the run is over. Private to this folder; one thread.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "applications/services/storage/storage.h"
#include "applications/system/updater_cli/sl_updater.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/kermit.h"
#include "targets/k21/daxo_hal/daxo_hal_serial.h"

inline constexpr char kSlUpdaterTag[] = "SlUpdater";
inline constexpr size_t kSlUpdaterRxBufferSize = 512;
/// Silence that ends a run, and the longest wait for a byte to leave.
inline constexpr uint32_t kSlUpdaterIdleTimeoutMs = 3000;

enum Si917BootloaderState : uint8_t {
    Si917BootloaderStateInit,
    Si917BootloaderStateBoot,
    Si917BootloaderStateChangeBaudRate,
    Si917BootloaderStateChangeBaudRateNewLeader,
    Si917BootloaderStateChangeBaudRateSuccess,
    Si917BootloaderStateSetImageType,
    Si917BootloaderStateSetImageSlot,
    Si917BootloaderStateKermitInit,
    Si917BootloaderStateKermitSend,
    Si917BootloaderStateWaitInstall,
    Si917BootloaderStateInstallSuccess,
    Si917BootloaderStateInstallFail,
};

enum Si917BootloaderMode : uint8_t {
    Si917BootloaderModeDefault,
    Si917BootloaderModeProbe,
};

struct SlUpdater {
    SlUpdater();
    ~SlUpdater();

    SlUpdaterStatus run(const char* path, bool is_stack_image, uint8_t install_timeout_seconds,
                        uint8_t baud_throttle);
    SlUpdaterStatus probe(uint8_t baud_throttle, DaxoString* version);

    void request_stop() { is_stop_requested_ = true; }

    void set_progress_callback(SlUpdaterProgressCallback callback, void* context) {
        progress_callback_ = callback;
        progress_context_ = context;
    }

private:
    SlUpdaterStatus inner_run(Si917BootloaderMode mode, uint8_t baud_throttle);
    bool take_port();
    void give_port();

    void on_serial(DaxoHalSerialHandle* handle, DaxoHalSerialRxEvent event);
    void on_rx(DaxoEventLoopObject*);
    void on_idle_timer();
    void on_dialogue_limit();
    void on_tick();
    void step();
    void stop(Si917BootloaderState state);
    bool take_prompt(const char* prompt);
    void send(std::string_view text);
    void report(SlUpdaterProgressPhase phase, uint8_t percentage);

    void on_boot();
    void on_change_baud_rate();
    void on_new_leader();
    void on_kermit_send();
    void on_wait_install();

    size_t read_file(uint8_t* buffer, size_t length);
    size_t send_to_port(const uint8_t* buffer, size_t length);

    daxo::EventLoop loop_;
    daxo::Owned<DaxoStreamBuffer, daxo_stream_buffer_free> rx_buffer_{
        daxo_stream_buffer_alloc(kSlUpdaterRxBufferSize, 1)};
    std::string rx_text_;  // what the boot loader said since the last prompt
    DaxoString* bootloader_version_ = nullptr;
    DaxoHalSerialHandle* serial_handle_ = nullptr;
    daxo::LoopTimer idle_timer_{loop_, daxo::bind<&SlUpdater::on_idle_timer>(this),
                                DaxoEventLoopTimerTypePeriodic};
    daxo::LoopTimer dialogue_timer_{loop_, daxo::bind<&SlUpdater::on_dialogue_limit>(this),
                                    DaxoEventLoopTimerTypeOnce};
    uint8_t install_timeout_seconds_ = 1;
    bool is_stack_image_ = false;
    uint8_t baud_throttle_ = 0;
    Si917BootloaderState bootloader_state_ = Si917BootloaderStateInit;
    Si917BootloaderMode bootloader_mode_ = Si917BootloaderModeDefault;
    bool running_ = false;
    bool stopped_ = false;  // the loop is asked to end
    std::atomic<bool> is_stop_requested_ = false;
    bool is_stopped_on_request_ = false;
    std::atomic<size_t> dropped_ = 0;

    daxo::Record<Storage> storage_{RECORD_STORAGE};
    OwnedFile firmware_file_{storage_};
    uint64_t file_size_ = 0;

    const KermitIo kermit_io_{
        .src_file_read =
            [](void* context, uint8_t* buffer, size_t length) {
                return static_cast<SlUpdater*>(context)->read_file(buffer, length);
            },
        .comms_send =
            [](void* context, const uint8_t* buffer, size_t length) {
                return static_cast<SlUpdater*>(context)->send_to_port(buffer, length);
            },
    };
    daxo::Owned<Kermit, kermit_free> kermit_{kermit_alloc(&kermit_io_, this)};

    SlUpdaterProgressCallback progress_callback_ = nullptr;
    void* progress_context_ = nullptr;
};
