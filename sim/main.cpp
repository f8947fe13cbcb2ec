/*
 * Builds the simulated device from the command line, runs it until it is stopped, then has its
 * state saved. `kOptions` serves both the parser and `--help`, so an option added there is known
 * to both. Ports are entered in `Machine::ports` during construction, and `print_addresses` shows
 * those that `kAddresses` has a row for.
 */
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "sim/device.h"
#include "sim/fail.h"
#include "sim/panel/panel.h"

namespace {

// `apply` gets the word after the option's name, or the name itself if the option takes no
// argument.
struct OptionRow {
    std::string_view name;
    const char* argument;  ///< Empty if it takes none.
    const char* help;
    void (*apply)(sim::Options& options, const char* argument);
};

constexpr OptionRow kOptions[] = {
    {"--state", "DIR", "where the device keeps its eMMC image and the rest (default .device)",
     [](sim::Options& options, const char* folder) { options.state = folder; }},
    {"--any-ports", "", "free ports in place of the defaults",
     [](sim::Options& options, const char*) { options.any_ports = true; }},
    {"--paused", "", "the clock moves only by POST /advance",
     [](sim::Options& options, const char*) { options.paused = true; }},
    {"--usb-tap", "NAME", "the USB network ends in this TAP device, not in forwarded ports",
     [](sim::Options& options, const char* name) { options.usb_tap = name; }},
    {"--wifi-tap", "NAME", "the same for the Wi-Fi network",
     [](sim::Options& options, const char* name) { options.wifi_tap = name; }},
    {"--internet", "", "the Wi-Fi network reaches beyond this machine",
     [](sim::Options& options, const char*) { options.internet = true; }},
};

// `port` is the key in `Machine::ports`. The number is printed right behind `before_port`, which
// therefore brings its own colon or space.
struct AddressRow {
    const char* port;
    const char* title;
    const char* before_port;
};

constexpr AddressRow kAddresses[] = {
    {"panel", "Panel", "http://127.0.0.1:"},
    {"usb_http", "HTTP over USB", "http://127.0.0.1:"},
    {"usb_shell", "Shell over USB", "telnet 127.0.0.1 "},
    {"usb_iperf", "iperf over USB", "iperf -c 127.0.0.1 -p "},
    {"wifi_http", "HTTP over Wi-Fi", "http://127.0.0.1:"},
    {"wifi_shell", "Shell over Wi-Fi", "telnet 127.0.0.1 "},
    {"wifi_iperf", "iperf over Wi-Fi", "iperf -c 127.0.0.1 -p "},
};

[[noreturn]] void print_help() {
    printf("The simulated Zelpora. Its serial console goes to standard output.\n\n");
    for (const OptionRow& row : kOptions) {
        const std::string usage = std::string(row.name) + " " + row.argument;
        printf("  %-17s %s\n", usage.c_str(), row.help);
    }
    exit(0);
}

// The first step skips the program's name. Options apply in the order given, so of two `--state`
// the last one counts.
sim::Options parse_options(char** words) {
    sim::Options options;
    while (const char* word = *++words) {
        if (word == std::string_view("--help")) print_help();
        const auto* row = std::ranges::find(kOptions, word, &OptionRow::name);
        if (row == std::end(kOptions)) sim::refuse("no option %s; --help lists them", word);
        // Steps onto the argument, so that the loop's next step goes past it: for `--state DIR`,
        // `word` stays `--state` while `*words` becomes `DIR`. At the end of the command line
        // `*words` is null, and the option is refused.
        if (*row->argument && !*++words) sim::refuse("%s needs %s", word, row->argument);
        row->apply(options, *words);
    }
    return options;
}

// On standard error, so that standard output is the console and nothing else.
void print_addresses(const sim::Machine& machine) {
    fprintf(stderr, "Zelpora is running; Ctrl+C ends it.\n");
    fprintf(stderr, "  %s\n",
            sim::Core::charges_work()
                ? "Computation costs device time as on the chip."
                : "Computation costs no device time in this build: only register accesses and "
                  "kernel calls do.");
    for (const AddressRow& row : kAddresses) {
        const auto port = machine.ports.find(row.port);
        if (port == machine.ports.end()) continue;
        fprintf(stderr, "  %-17s %s%u\n", row.title, row.before_port, port->second);
    }
    fprintf(stderr, "\n");
}

/// The first signal ends the run in good order; a second one is not caught.
void stop_on_signals(sim::Runner& runner) {
    // Static, because a signal handler is a plain function, so its lambda can capture nothing.
    static sim::Runner* running = &runner;
    struct sigaction action {};
    action.sa_handler = [](int) { running->stop(); };
    // Restores the default action of the signal just caught, so a second Ctrl+C ends the process
    // even if the run has not returned.
    action.sa_flags = SA_RESETHAND;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
    // A write to a connection that the other end has closed then returns an error instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int, char** words) {
    const auto device = std::make_unique<sim::Device>(parse_options(words));
    sim::Machine& machine = device->machine;
    stop_on_signals(device->runner);

    // Has to come before the first output to the stream. Lines then appear as they end, even when
    // the output goes to a pipe.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    machine.console.listen(
        [](std::string_view text) { fwrite(text.data(), 1, text.size(), stdout); });

    // Built before the addresses are printed, so that its port can be among them, and destroyed
    // before the device that it was given.
    sim::Panel panel(*device);
    print_addresses(machine);
    device->runner.run();
    // Device and panel still exist here. A run that ends through `fail` or `refuse` does not get
    // this far.
    machine.saving();
}
