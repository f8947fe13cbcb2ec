#include "applications/system/crypto_backup/user_data.h"

#include <algorithm>
#include <atomic>
#include <span>

#include "applications/services/intercom/intercom.h"
#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr auto& kTag = kCryptoBackupTag;
constexpr daxo::Milliseconds kTimeout = 15s;
constexpr daxo::Milliseconds kProgressPeriod = 100ms;
constexpr size_t kAreaSize = sizeof(UserData);
constexpr size_t kChunkSize = 512;

enum CryptoBackupCmd : uint32_t {
    CryptoBackupCmdRead,
    CryptoBackupCmdWrite,
    CryptoBackupCmdNwpInit,
    CryptoBackupCmdNwpDeinit,
    CryptoBackupCmdUserDataWipe,
    CryptoBackupCmdAsk,  ///< Acknowledges.
    CryptoBackupCmdNack,
};

struct [[gnu::packed]] CryptoBackupEvent {
    CryptoBackupCmd cmd;
    uint32_t address;
    uint32_t data_size;
    uint8_t data[kChunkSize];
};
static_assert(sizeof(CryptoBackupEvent) == 524);

/// What each command is called in an error line.
constexpr const char* kStepNames[] = {
    "User data read",       "User data write", "NWP initialization",
    "NWP deinitialization", "User data wipe",
};

bool is_expected(const CryptoBackupEvent& event) {
    const CryptoBackupCmd cmd = event.cmd;
    return event.data_size <= kChunkSize &&
           (cmd <= CryptoBackupCmdWrite || cmd == CryptoBackupCmdAsk || cmd == CryptoBackupCmdNack);
}

int percent_of(size_t bytes) {
    return bytes * 100 / kAreaSize;
}

/// One reading or writing of the area. While it exists it gets the channel's records.
class Exchange : daxo::Pinned {
public:
    /// Data that arrives goes to `destination`.
    explicit Exchange(std::span<uint8_t> destination);
    ~Exchange();

    /// Sends a command and waits for its acknowledgement.
    bool step(CryptoBackupCmd cmd, uint32_t address = 0, std::span<const uint8_t> data = {});

    void await_data();
    size_t received() const { return received_; }

private:
    static void on_record(const void* data, size_t size, void* context);
    void accept(const CryptoBackupEvent& event);

    std::span<uint8_t> destination_;
    std::atomic<size_t> received_ = 0;
    std::atomic<CryptoBackupCmd> answer_ = CryptoBackupCmdNack;
    daxo::Semaphore answered_;
};

/// A channel cannot be closed, so this is made once and a late record always finds it.
struct Port {
    daxo::Record<Intercom> intercom{RECORD_INTERCOM};
    IntercomChannel* channel = nullptr;
    daxo::Mutex mutex;
    Exchange* current = nullptr;
};

std::atomic<bool> is_taken;
Port* port;

Exchange::Exchange(std::span<uint8_t> destination) : destination_(destination) {
    if (!port) port = new Port;
    // Opening would wait for ever for a link that is not up.
    const auto link = daxo::read_state<IntercomStatus>(intercom_get_state(port->intercom));
    if (!port->channel && link == IntercomStatusOk) {
        port->channel =
            intercom_channel_open(port->intercom, IntercomChannelIdCryptoBackup, on_record, port);
    }
    const daxo::Lock lock{port->mutex};
    port->current = this;
}

Exchange::~Exchange() {
    const daxo::Lock lock{port->mutex};
    port->current = nullptr;
}

bool Exchange::step(CryptoBackupCmd cmd, uint32_t address, std::span<const uint8_t> data) {
    CryptoBackupEvent event = {cmd, address, static_cast<uint32_t>(data.size())};
    std::ranges::copy(data, event.data);

    answered_.acquire(0ms);  // Whatever came before is no answer to this.
    const bool in_time =
        port->channel &&
        intercom_tx(port->channel, &event, sizeof event, kTimeout.count()) == sizeof event &&
        answered_.acquire(kTimeout);
    if (in_time && answer_ == CryptoBackupCmdAsk) return true;

    const char* end_of_progress = cmd == CryptoBackupCmdNwpDeinit ? "\r\n" : "";
    printf("%s" ANSI_RED "Error: %s %s\r\n" ANSI_RESET, end_of_progress, kStepNames[cmd],
           in_time ? "failed" : "timeout");
    return false;
}

void Exchange::await_data() {
    for (auto left = kTimeout; received_ < kAreaSize && left > 0ms; left -= kProgressPeriod) {
        printf("\rProgress: %d%%, timeout: %" PRIu32 " s ", percent_of(received_),
               left.count() / 1000);
        fflush(stdout);
        daxo_delay_ms(kProgressPeriod.count());
    }
    answered_.acquire(kTimeout);
}

void Exchange::on_record(const void* data, size_t size, void*) {
    const auto* event = static_cast<const CryptoBackupEvent*>(data);
    if (size != sizeof *event || !is_expected(*event)) {
        return DAXO_LOG_W(kTag, "Dropping a malformed record of %zu bytes", size);
    }
    const daxo::Lock lock{port->mutex};
    if (port->current) port->current->accept(*event);
}

void Exchange::accept(const CryptoBackupEvent& event) {
    if (event.cmd == CryptoBackupCmdRead) {
        const size_t size = std::min(size_t{event.data_size}, destination_.size() - received_);
        if (size < event.data_size) DAXO_LOG_W(kTag, "Dropping surplus data");
        std::copy_n(event.data, size, destination_.begin() + received_);
        received_ += size;
    } else {
        answer_ = CryptoBackupCmd{event.cmd};
    }
    answered_.release();
}

}  // namespace

UserDataAccess::UserDataAccess() : granted_(!is_taken.exchange(true)) {}

UserDataAccess::~UserDataAccess() {
    if (granted_) is_taken = false;
}

bool UserDataAccess::read(UserData& data) {
    daxo_check(granted_);
    Exchange exchange{data};
    if (!exchange.step(CryptoBackupCmdNwpInit) || !exchange.step(CryptoBackupCmdRead)) return false;
    exchange.await_data();
    if (!exchange.step(CryptoBackupCmdNwpDeinit)) return false;

    if (exchange.received() < kAreaSize) {
        printf(ANSI_RED "Error: Failed to receive all data, received only %zu bytes\r\n" ANSI_RESET,
               exchange.received());
        return false;
    }
    printf("\rProgress: 100%% \r\n");
    return true;
}

bool UserDataAccess::write(const UserData& data) {
    daxo_check(granted_);
    Exchange exchange{{}};
    if (!exchange.step(CryptoBackupCmdNwpInit) || !exchange.step(CryptoBackupCmdUserDataWipe)) {
        return false;
    }
    size_t written = 0;
    while (written < kAreaSize &&
           exchange.step(CryptoBackupCmdWrite, written, {&data[written], kChunkSize})) {
        written += kChunkSize;
        printf("\rProgress: %d%%, write: %zu bytes ", percent_of(written), kChunkSize);
        fflush(stdout);
    }
    if (written == kAreaSize) printf("\rProgress: 100%%, write: %zu bytes\r\n", written);
    return exchange.step(CryptoBackupCmdNwpDeinit) && written == kAreaSize;
}
