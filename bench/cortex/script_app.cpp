// A script app's run as the launcher starts it: the runner makes the app's thread, with its stack
// and its engine with the whole script API, and runs the app's entry file, which imports a module
// of its folder, keeps a count in its local storage, on each tick of an interval builds and logs
// the frame that the apps send to the display API, and ends with a chain of promises once its
// timers stop. The mark is what the app's thread used of its stack by the end of the run, beside
// the static bound of that thread's code in this image.
//
// Stand-ins for what the image lacks: the memory drive for the card and the storage service (it
// keeps no write); an object as the GUI's record, which the app thread only opens, as no script
// here listens for keys; the time service's clock and zone, the board's fixed time in UTC; and
// the device's keys and certificate store, which only a fetch over TLS would ask for, as no script
// here fetches.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "applications/services/ca_storage/ca_storage.h"
#include "applications/services/gui/gui.h"
#include "applications/services/js_runner/js_runner.h"
#include "applications/services/storage/storage.h"
#include "applications/services/time/time.h"
#include "applications/services/tls_crypto/tls_crypto.h"
#include "bench/cortex/count.h"
#include "bench/cortex/memory_drive.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "tests/cortex/board.h"

int32_t js_runner_srv(void*);

struct Time {};

time_t time_get_timestamp_ms() {
    return daxo_hal_rtc_get_timestamp() * 1000;
}

void time_get_settings(const Time*, TimeSettings* settings) {
    *settings = {};
    daxo_check(utz_get_zone_by_name("UTC", &settings->timezone));
}

// Only a script that listens for keys reaches the GUI's layers.
void gui_lock(Gui*) {
    daxo_crash("No GUI here");
}

void gui_unlock(Gui*) {
    daxo_crash("No GUI here");
}

GuiLayer* gui_get_layer(Gui*, GuiLayerId) {
    daxo_crash("No GUI here");
}

void gui_layer_add_input_callback(GuiLayer*, GuiInputCallback, void*) {
    daxo_crash("No GUI here");
}

void gui_layer_remove_input_callback(GuiLayer*, GuiInputCallback) {
    daxo_crash("No GUI here");
}

TlsCryptoStatus tls_crypto_get_certificate(TlsCrypto*, TlsCryptoKeyId, TlsCryptoCertificate*) {
    daxo_crash("No device keys here");
}

TlsCryptoStatus tls_crypto_sign(TlsCrypto*, TlsCryptoKeyId, const void*, size_t,
                                TlsCryptoSignature*) {
    daxo_crash("No device keys here");
}

mbedtls_x509_crt* ca_storage_get_cert_chain(const CaStorage*) {
    daxo_crash("No certificates here");
}

// What the memory drive leaves out of the storage calls that the app's local storage makes: a file
// is there if it can be read, and its writes are dropped anyway.
bool storage_file_exists(Storage* storage, const char* path) {
    FileInfo info;
    return storage_common_stat(storage, path, &info) == FSE_OK;
}

bool storage_file_truncate(File*) {
    return true;
}

const char* storage_file_get_error_desc(File*) {
    return "";
}

namespace {

/// The runner's service thread, as the firmware's table declares it.
constexpr uint32_t kRunnerStack = 2048;
/// The app thread's stack, which the runner gives every app.
constexpr uint32_t kAppStack = 32768;
/// A manifest's heap for a small app.
constexpr size_t kHeapSize = 98304;

constexpr char kAppId[] = "ticker";
constexpr char kEntry[] = "/ext/apps/ticker/scripts/main.js";

constexpr std::string_view kMain = R"(import {label, Clock} from './clock.js';

const starts = Number(localStorage.getItem('starts') || 0) + 1;
localStorage.setItem('starts', String(starts));
console.info(`start ${starts}`);

const settings = JSON.parse('{"step": 1, "look": {"color": "#13F562"}, "ticks": 4}');
const clock = new Clock(settings.step);

function frame(text) {
  return JSON.stringify({
    application_name: 'ticker',
    elements: [{id: 'count', type: 'text', text, font: 'bold', color: `${settings.look.color}FF`,
                align: 'center', x: 36, y: 8, timeout: 10}],
  });
}

async function finish() {
  const parts = await Promise.all([1, 2, 3].map(async (n) => n * clock.ticks));
  console.log(`done ${parts.join(',')}`);
}

const timer = setInterval(() => {
  clock.tick();
  console.log(frame(label(starts, clock)));
  if (clock.ticks >= settings.ticks) {
    clearInterval(timer);
    setTimeout(() => finish().catch((error) => console.error(`${error}`)), 10);
  }
}, 10);
)";

constexpr std::string_view kClock = R"(export class Clock {
  constructor(step) { this.step = step; this.ticks = 0; }
  tick() { this.ticks += this.step; }
}

export function label(starts, clock) {
  const minutes = Math.floor(clock.ticks / 60);
  const seconds = String(clock.ticks % 60).padStart(2, '0');
  return `#${starts} ${minutes}:${seconds}`;
}
)";

std::span<const uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

/// What the app's console ended with, and the app's thread, which the console's calls come on.
struct Watch {
    char last[64] = "";
    DaxoThreadId thread = nullptr;
    bool finished = false;
    JsRunnerError error = JsRunnerErrorUnknown;
};

void on_console(JsRunnerConsoleSeverity, const char* text, size_t length, JsRunnerConsoleSeparator,
                void* context) {
    auto* watch = static_cast<Watch*>(context);
    watch->thread = daxo_thread_get_current_id();
    snprintf(watch->last, sizeof(watch->last), "%.*s", static_cast<int>(length), text);
}

void on_event(const JsRunnerEvent* event, void* context) {
    auto* watch = static_cast<Watch*>(context);
    if (event->type != JsRunnerEventTypeScriptFinished) return;
    watch->finished = true;
    watch->error = event->error;
}

}  // namespace

// The bench's own thread only starts and joins the run; the app's thread does its work.
BENCH_CASE(ScriptApp, 2048) {
    const bench::StorageRecord storage;
    static int gui;
    daxo_record_create(RECORD_GUI, &gui);
    static Time time;
    daxo_record_create(RECORD_TIME, &time);
    bench::put_files(
        {{kEntry, bytes(kMain)}, {"/ext/apps/ticker/scripts/clock.js", bytes(kClock)}});
    daxo::start_detached("JsRunnerSrv", kRunnerStack, js_runner_srv, nullptr);
    const daxo::Record<JsRunner> runner{RECORD_JS_RUNNER};

    Watch watch;
    const JsRunnerContextInitResult context =
        js_runner_context_alloc(runner, kAppId, kHeapSize, on_console, &watch);
    if (context.error != JsRunnerErrorNone) return bench::fail("the app's thread was not made");
    const JsRunnerRunResult run = js_runner_run(context.handle, kEntry, on_event, &watch);
    if (run.error != JsRunnerErrorNone) return bench::fail("the app did not start");
    js_runner_join(run.handle, DaxoWaitForever);
    if (!watch.finished || watch.error != JsRunnerErrorNone ||
        strcmp(watch.last, "done 4,8,12") != 0) {
        return bench::fail("the app did not run to its end");
    }

    // The thread waits for the next command now, with all that the run took of its stack painted.
    const uint32_t used = kAppStack - daxo_thread_get_stack_space(watch.thread);
    char line[128];
    snprintf(line, sizeof(line), "thread\tScriptApp\t%lu\t%lu\tjs_runner: thread named by app_id\n",
             static_cast<unsigned long>(used), static_cast<unsigned long>(kAppStack));
    board::print(line);
    js_runner_context_free(context.handle);
    daxo_record_destroy(RECORD_TIME);
    daxo_record_destroy(RECORD_GUI);
}
