#include "applications/services/time/update.h"

#include <mongoose.h>

#include <memory>

#include "applications/services/network/network.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "targets/k21/mongoose/mongoose_dns.h"

namespace {

constexpr char kTag[] = "TimeUpdate";
constexpr daxo::Milliseconds kPollInterval = 1s;
constexpr daxo::Milliseconds kTimeout = 30s;

bool adjust_rtc(time_t new_ms) {
    const time_t old_ms = daxo_hal_rtc_get_timestamp_ms();
    const DateTimeMs time = datetime_timestamp_ms_to_datetime(new_ms);
    const DateTime& dt = time.dt;
    if (!daxo_hal_rtc_set_datetime(&time)) {
        DAXO_LOG_E(kTag, "The RTC cannot hold the year %hu", dt.year);
        return false;
    }
    DAXO_LOG_I(kTag, "Exact UTC time: %04hu-%02hhu-%02hhu %02hhu:%02hhu:%02hhu.%03hu", dt.year,
               dt.month, dt.dayofmonth, dt.hour, dt.minute, dt.second, time.millis);
    const bool back = new_ms < old_ms;
    const unsigned long long step_ms = back ? old_ms - new_ms : new_ms - old_ms;
    DAXO_LOG_I(kTag, "RTC time adjusted by %c%llu.%03llu seconds", back ? '-' : '+', step_ms / 1000,
               step_ms % 1000);
    return true;
}

}  // namespace

TimeUpdate::TimeUpdate(const char* server_address, daxo::Mailbox<bool>& done)
    : server_address_(server_address), done_(done) {
    DAXO_LOG_D(kTag, "Starting thread...");
    thread_.start();
}

TimeUpdate::~TimeUpdate() {
    thread_.join();
    DAXO_LOG_D(kTag, "Thread stopped");
}

void TimeUpdate::run() {
    DAXO_LOG_D(kTag, "Thread started");
    exchange();
    DAXO_LOG_D(kTag, "Stopping thread...");
    done_.post(succeeded_);
}

void TimeUpdate::exchange() {
    const NetworkThreadScope network;
    const auto manager = std::make_unique<mg_mgr>();
    mg_mgr_init(manager.get());
    mongoose_dns_init(manager.get());

    // Mongoose closes the connection after the reply, or 3 s without one.
    const uint32_t start = daxo_get_tick();
    if (mg_sntp_connect(manager.get(), server_address_.c_str(), on_event, this)) {
        while (!closed_ && daxo_get_tick() - start < kTimeout.count()) {
            mg_mgr_poll(manager.get(), kPollInterval.count());
        }
        if (!closed_) DAXO_LOG_W(kTag, "SNTP time update timeout");
    }

    mongoose_dns_deinit(manager.get());
    mg_mgr_free(manager.get());  // Closes what is still open.
}

void TimeUpdate::on_event(mg_connection* connection, int event, void* data) {
    auto& update = *static_cast<TimeUpdate*>(connection->fn_data);
    if (event == MG_EV_SNTP_TIME) {
        update.succeeded_ = adjust_rtc(*static_cast<const int64_t*>(data));
    } else if (event == MG_EV_ERROR) {
        DAXO_LOG_E(kTag, "TIME error: %s", static_cast<const char*>(data));
    } else if (event == MG_EV_CLOSE) {
        update.closed_ = true;
    }
}
