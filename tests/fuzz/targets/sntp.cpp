// An SNTP server's answer, through Mongoose's SNTP client to the device's time update, which sets
// the RTC from it: the date that reaches the RTC is the one that the host's own calendar gives for
// the same instant, and one that the RTC cannot hold leaves it as it was.
#include <mongoose.h>

#include <cstring>
#include <ctime>
#include <span>

#include "applications/services/network/network.h"
#include "applications/services/time/update.h"
#include "lib/datetime/datetime.h"
#include "lib/daxo/core/check.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "tests/fuzz/clock.h"
#include "tests/fuzz/mongoose_handlers.h"
#include "tests/fuzz/single_thread.h"

namespace {

constexpr char kServer[] = "udp://time.example.com:123";
/// The RTC's calendar, as its driver counts it.
constexpr uint16_t kFirstYear = 2000;
constexpr uint16_t kLastYear = 2099;

std::span<const uint8_t> answer;
mg_connection* connection;
bool is_rtc_set;
DateTimeMs rtc_time;
int network;  // Its record: only its address counts.

struct Receiver {
    void on_done(bool&) {}
} receiver;

}  // namespace

void* fuzz_record(const char* name) {
    return std::string_view{name} == RECORD_NETWORK ? &network : nullptr;
}

time_t daxo_hal_rtc_get_timestamp_ms() {
    return 1'767'000'000'000;
}

bool daxo_hal_rtc_set_datetime(const DateTimeMs* time) {
    daxo_check(!is_rtc_set);
    if (time->dt.year < kFirstYear || time->dt.year > kLastYear) return false;
    is_rtc_set = true;
    rtc_time = *time;
    return true;
}

// The datagram socket: Mongoose's own connection, with the answer in place of what a socket reads.

extern "C" mg_connection* __wrap_mg_sntp_connect(mg_mgr* manager, const char* url,
                                                 mg_event_handler_t handler, void* handler_data) {
    daxo_check(strcmp(url, kServer) == 0 && !connection);
    connection = mg_alloc_conn(manager);
    connection->is_udp = 1;
    connection->fn = handler;
    connection->fn_data = handler_data;
    connection->pfn = fuzz_mongoose_sntp_handler();
    connection->next = manager->conns;
    manager->conns = connection;
    mg_call(connection, MG_EV_OPEN, nullptr);
    return connection;
}

extern "C" void __wrap_mg_mgr_poll(mg_mgr*, int) {
    daxo_check(connection);
    fuzz_advance_clock(20);
    if (!answer.empty()) {
        mg_iobuf_add(&connection->recv, 0, answer.data(), answer.size());
        answer = {};
        long count = long(connection->recv.len);
        mg_call(connection, MG_EV_READ, &count);
    } else {
        connection->is_closing = 1;  // No answer: Mongoose gives up after its wait.
    }
    if (connection->is_closing) mg_close_conn(std::exchange(connection, nullptr));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    answer = {data, size};
    is_rtc_set = false;
    DaxoEventLoop* const no_loop = nullptr;
    daxo::Mailbox<bool> done{no_loop, daxo::bind<&Receiver::on_done>(&receiver)};
    { const TimeUpdate update{kServer, done}; }
    daxo_check(!connection);
    if (!is_rtc_set) return 0;

    const DateTime& dt = rtc_time.dt;
    const time_t seconds = datetime_datetime_to_timestamp(&dt);
    tm calendar;
    daxo_check(gmtime_r(&seconds, &calendar));
    daxo_check(calendar.tm_year + 1900 == dt.year && calendar.tm_mon + 1 == dt.month &&
               calendar.tm_mday == dt.dayofmonth && calendar.tm_hour == dt.hour &&
               calendar.tm_min == dt.minute && calendar.tm_sec == dt.second &&
               calendar.tm_wday == dt.dayofweek % 7 && rtc_time.millis < 1000);
    return 0;
}
