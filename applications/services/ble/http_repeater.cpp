#include "applications/services/ble/http_repeater.h"

#include <mongoose.h>

#include <atomic>
#include <string>

#include "applications/services/ble/ble.h"
#include "applications/services/network/network.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "BleHttp";
constexpr char kLocalServer[] = "tcp://127.0.0.1:80";
// A close that the local server begins sends its answer through the loop interface on this thread.
constexpr uint32_t kStackSize = 1792;

constexpr daxo::Milliseconds kPollTime = 1000ms;
constexpr daxo::Milliseconds kPieceTimeout = 4000ms;

/// How long the phone's piece may hold up the Bluetooth thread. Without a limit the two threads
/// could wait for each other for good: the Bluetooth thread holds the service's lock while it
/// waits, and the repeater may need that lock, to send a reply or the counter, before it can take
/// the piece.
constexpr daxo::Milliseconds kPhoneDataTimeout = 4000ms;
constexpr daxo::Milliseconds kErrorPause = 500ms;
constexpr daxo::Milliseconds kStartStopTimeout = 100ms;

}  // namespace

struct BleHttpRepeater : daxo::Pinned {
    explicit BleHttpRepeater(Ble* ble) : ble_(ble) {
        ble_uart_set_rx_callback(ble_, BleUartChannelNordic,
                                 daxo::thunk<&BleHttpRepeater::on_phone_data>, this);
        ble_uart_set_tx_done_callback(ble_, BleUartChannelNordic,
                                      daxo::thunk<&BleHttpRepeater::on_tx_done>, this);
        ble_uart_set_session_callback(ble_, daxo::thunk<&BleHttpRepeater::on_session_written>,
                                      this);
        thread_.start();
    }

    /// A repeater whose callbacks stayed registered would hear the phone after it was freed; and
    /// the next one could not register its own.
    ~BleHttpRepeater() {
        exit_ = true;
        wait_.release();
        wake();
        thread_.join();
        ble_uart_set_rx_callback(ble_, BleUartChannelNordic, nullptr, nullptr);
        ble_uart_set_tx_done_callback(ble_, BleUartChannelNordic, nullptr, nullptr);
        ble_uart_set_session_callback(ble_, nullptr, nullptr);
    }

private:
    void run();
    void connect();
    static void on_event(mg_connection* conn, int event, void* data);
    void on_opened();
    void on_closed();
    void send_to_phone(mg_iobuf& reply);
    void forward_phone_data();
    void reset_session();

    /// Ends the thread's wait for the network. Any thread.
    void wake() {
        if (is_polling_) mg_wakeup(&mgr_, wakeup_id_, "", 0);
    }

    // The Bluetooth service's thread.
    void on_phone_data(size_t size, const void* data);
    void on_tx_done() { wait_.release(); }
    void on_session_written(size_t size, const void* data);

    Ble* ble_;
    std::atomic<bool> exit_ = false;
    std::atomic<bool> is_polling_ = false;
    daxo::Semaphore wait_;            ///< A piece for the phone was confirmed.
    daxo::Semaphore uart_conn_sync_;  ///< The connection can take the phone's next piece.

    /// Guards the numbers, what the phone wrote and the request to close; the connection itself
    /// belongs to the thread.
    daxo::Mutex session_lock_;
    uint32_t current_request_num_ = 0;
    uint32_t previous_request_num_ = 0;
    std::string from_phone_;
    bool should_close_ = false;

    mg_mgr mgr_;
    unsigned long wakeup_id_ = 0;
    mg_connection* conn_ = nullptr;
    daxo::Thread thread_{"BleHttp", kStackSize, daxo::bind<&BleHttpRepeater::run>(this)};
};

namespace {

BleHttpRepeater* repeater;
DaxoMutex* start_stop_mutex;

}  // namespace

void BleHttpRepeater::run() {
    const NetworkThreadScope sockets;
    mg_mgr_init(&mgr_);
    daxo_check(mg_wakeup_init(&mgr_));
    wakeup_id_ = mgr_.conns->id;
    is_polling_ = true;
    connect();
    while (!exit_) {
        mg_mgr_poll(&mgr_, kPollTime.count());
        forward_phone_data();
    }
    is_polling_ = false;
    DAXO_LOG_D(kTag, "Ble repeater stopped");
    mg_mgr_free(&mgr_);
}

void BleHttpRepeater::connect() {
    conn_ = mg_connect(&mgr_, kLocalServer, on_event, this);
    if (!conn_) DAXO_LOG_E(kTag, "Cannot connect to the local server");
}

void BleHttpRepeater::on_event(mg_connection* conn, int event, void*) {
    auto& self = *static_cast<BleHttpRepeater*>(conn->fn_data);
    switch (event) {
    case MG_EV_ERROR:
        self.reset_session();
        DAXO_LOG_W(kTag, "Session reset due to error, pause for %d ms",
                   static_cast<int>(kErrorPause.count()));
        daxo_delay_ms(kErrorPause.count());
        return;
    case MG_EV_CONNECT: return self.on_opened();
    case MG_EV_READ: return self.send_to_phone(conn->recv);
    case MG_EV_CLOSE:
        if (self.conn_ == conn) self.conn_ = nullptr;
        if (!self.exit_) self.on_closed();
        return;
    }
}

void BleHttpRepeater::on_opened() {
    {
        const daxo::Lock lock{session_lock_};
        if (previous_request_num_ == current_request_num_) ++current_request_num_;
        DAXO_LOG_D(kTag, "Session: %ld", static_cast<long>(current_request_num_));
    }
    uart_conn_sync_.release();
}

void BleHttpRepeater::on_closed() {
    uint32_t finished;
    {
        const daxo::Lock lock{session_lock_};
        finished = previous_request_num_ = current_request_num_;
    }
    connect();
    // Outside the lock: the write may wait for the Bluetooth thread, which may want the lock.
    ble_uart_session_set_value(ble_, finished);
}

void BleHttpRepeater::send_to_phone(mg_iobuf& reply) {
    for (size_t sent = 0; sent < reply.len && !exit_;) {
        const size_t size = std::min(reply.len - sent, kBleUartMaxDataSize);
        // A confirmation that came late for an abandoned piece is not this one's.
        while (wait_.acquire(0ms)) continue;
        ble_uart_tx_data(ble_, BleUartChannelNordic, reply.buf + sent, size);
        if (!wait_.acquire(kPieceTimeout)) {
            DAXO_LOG_W(kTag, "Session reset by timeout");
            reset_session();
            break;
        }
        sent += size;
    }
    reply.len = 0;
}

void BleHttpRepeater::forward_phone_data() {
    std::string data;
    bool should_close;
    {
        const daxo::Lock lock{session_lock_};
        data.swap(from_phone_);
        should_close = std::exchange(should_close_, false);
    }
    if (conn_ && !data.empty()) {
        mg_send(conn_, data.data(), data.size());
        uart_conn_sync_.release();
    }
    if (conn_ && should_close) conn_->is_draining = 1;
}

void BleHttpRepeater::reset_session() {
    const daxo::Lock lock{session_lock_};
    current_request_num_ = previous_request_num_ = 0;
    from_phone_.clear();  // The abandoned exchange's, which the next connection must not get.
    should_close_ = true;
    wake();
}

void BleHttpRepeater::on_phone_data(size_t size, const void* data) {
    // Holds the phone back until the connection stands and has taken the last piece.
    if (!uart_conn_sync_.acquire(kPhoneDataTimeout)) {
        DAXO_LOG_W(kTag, "Session reset by timeout");
        return reset_session();
    }
    {
        const daxo::Lock lock{session_lock_};
        from_phone_.append(static_cast<const char*>(data), size);
    }
    wake();
}

void BleHttpRepeater::on_session_written(size_t size, const void* data) {
    uint32_t session;
    if (size != sizeof session) return DAXO_LOG_W(kTag, "Wrong session data size");
    memcpy(&session, data, sizeof session);
    if (session != 0) return DAXO_LOG_W(kTag, "Session not 0, ignore");
    DAXO_LOG_W(kTag, "Session reset from remote");
    reset_session();
}

void ble_http_repeater_init() {
    daxo_check(!start_stop_mutex, "BLE repeater set up twice");
    start_stop_mutex = daxo_mutex_alloc(DaxoMutexTypeNormal);
}

void ble_http_repeater_start(Ble* ble) {
    daxo_check(ble && start_stop_mutex);
    if (daxo_mutex_acquire(start_stop_mutex, kStartStopTimeout.count()) != DaxoStatusOk) return;
    if (!repeater) {
        DAXO_LOG_D(kTag, "Start ble repeater");
        repeater = new BleHttpRepeater(ble);
    }
    daxo_mutex_release(start_stop_mutex);
}

void ble_http_repeater_stop() {
    daxo_check(start_stop_mutex);
    if (daxo_mutex_acquire(start_stop_mutex, kStartStopTimeout.count()) != DaxoStatusOk) return;
    if (repeater) {
        DAXO_LOG_D(kTag, "Stop ble repeater");
        delete std::exchange(repeater, nullptr);
    }
    daxo_mutex_release(start_stop_mutex);
}
