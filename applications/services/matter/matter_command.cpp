// "matter": a shell of its own, in which the switch and the commissioning report as they change.
#include <strings.h>

#include <algorithm>
#include <span>

#include "applications/services/matter/matter.h"
#include "lib/cli/command.h"
#include "lib/cli/shell.h"
#include "lib/daxo/daxo.h"

namespace {

// These go by the values of their enumerations.

constexpr const char* kSwitchLabels[] = {"\033[33mUNKNOWN", ANSI_RED "OFF", ANSI_GREEN "ON"};
constexpr const char* kStartupModes[] = {"off", "on", "toggle", "last"};
constexpr const char* kCommissioningNames[] = {nullptr, "started", "complete", "failed"};

struct CdKind {
    const char* name;
    const char* purpose;
};

constexpr CdKind kCdKinds[] = {
    {"production", "for end users"},
    {"development", "for in-house development and testing"},
    {"certification", "for performing certification testing"},
};

constexpr const char* kSwitchWords[] = {"off", "on"};

/// Which of `words` the arguments begin with, in any case.
std::optional<size_t> take_choice(DaxoString* args, std::span<const char* const> words) {
    const daxo::String word;
    if (!args_read_string_and_trim(args, word)) return {};
    for (size_t index = 0; index < words.size(); ++index) {
        if (strcasecmp(words[index], word.c_str()) == 0) return index;
    }
    return {};
}

void print_failure(const char* what) {
    printf(ANSI_RED "failed to %s\r\n" ANSI_RESET, what);
}

void run_switch(Matter* matter, DaxoString* args) {
    const auto on = take_choice(args, kSwitchWords);
    if (!on) {
        printf("Usage: switch <state>\r\n  state: on|off\r\n");
        return;
    }
    const auto state = *on ? MatterSwitchStateOn : MatterSwitchStateOff;
    if (matter_set_switch_state(matter, state) != MatterStatusOk) print_failure("set the switch");
}

void run_startup(Matter* matter, DaxoString* args) {
    const auto mode = take_choice(args, kStartupModes);
    if (!mode) {
        printf("Usage: startup <mode>\r\n  mode: off|on|toggle|last\r\n");
        return;
    }
    if (matter_set_switch_startup_mode(matter, MatterSwitchStartupMode(*mode)) != MatterStatusOk) {
        print_failure("set the startup mode");
    }
}

void run_reset(Matter* matter, DaxoString*) {
    if (matter_factory_reset(matter, MatterRebootAutomatically) != MatterStatusOk) {
        return print_failure("reset");
    }
    printf("Done. Device will reboot shortly.\r\n");
}

void run_comm(Matter* matter, DaxoString*) {
    MatterCommissioningInfo info;
    if (matter_enable_commissioning(matter, &info) != MatterStatusOk) {
        return print_failure("enable commissioning");
    }
    printf("Manual pairing code : %s\r\n", info.manual_code);
    printf("QR code payload     : %s\r\n", info.qr_code);
    printf("Ready to pair for   : %" PRIu32 " seconds\r\n", info.window_duration_s);
}

void run_fabrics(Matter* matter, DaxoString*) {
    MatterCommissionedFabrics fabrics;
    if (matter_get_commissioned_fabrics(matter, &fabrics) != MatterStatusOk) {
        print_failure("get fabrics");
    } else if (fabrics.count == 0) {
        printf("device is not commissioned to any fabric\r\n");
    } else {
        printf("device is commissioned to %" PRIu32 " fabrics\r\n", fabrics.count);
    }
}

const char* cd_name(MatterCertificationType type) {
    return type < MatterCertificationTypeMax ? kCdKinds[type].name : "(not set)";
}

void run_cd(Matter* matter, DaxoString* args) {
    const std::string_view name = daxo_string_get_cstr(args);
    const auto kind = std::ranges::find(kCdKinds, name, &CdKind::name);
    if (kind != std::end(kCdKinds)) {
        const auto type = MatterCertificationType(kind - kCdKinds);
        printf(matter_set_certification_config(matter, type) == MatterStatusOk
                   ? "Done. Please do a manual hardware reset of both chips.\r\n"
                   : "Failed to set configuration");
        return;
    }
    MatterCertificationConfig config;
    matter_get_certification_config(matter, &config);
    printf("configured CD : %s\r\n", cd_name(config.wanted));
    printf("effective  CD : %s\r\n", cd_name(config.actual));
    printf("\r\nuse `cd <certificate_name>` to configure new CD\r\n\r\navailable CDs:\r\n");
    for (const CdKind& each : kCdKinds) printf("\t%s:\t%s\r\n", each.name, each.purpose);
}

template <void (*Run)(Matter*, DaxoString*)>
void execute(PipeSide*, DaxoString* args, void* matter) {
    Run(static_cast<Matter*>(matter), args);
}

constexpr std::pair<const char*, CliCommandExecuteCallback> kCommands[] = {
    {"switch", execute<run_switch>},   {"startup", execute<run_startup>},
    {"reset", execute<run_reset>},     {"comm", execute<run_comm>},
    {"fabrics", execute<run_fabrics>}, {"cd", execute<run_cd>},
};

daxo::String switch_line(MatterSwitchState state) {
    return daxo::String{daxo_string_alloc_printf("Switch: %s" ANSI_RESET, kSwitchLabels[state])};
}

class MatterShell : daxo::Pinned {
public:
    explicit MatterShell(PipeSide* pipe)
        : shell_(
              cli_shell_alloc(daxo::thunk<&MatterShell::greet>, this, pipe, registry_, nullptr)) {
        cli_shell_set_prompt(shell_, "matter");
        for (const auto& [name, callback] : kCommands) {
            cli_registry_add_command(registry_, name, CliCommandFlagUseShellThread, callback,
                                     matter_);
        }
    }

    void run() {
        const daxo::Subscription<MatterEvent> events{matter_get_pubsub(matter_),
                                                     daxo::bind<&MatterShell::on_event>(this)};
        const daxo::Subscription<MatterSwitchState> changes{
            matter_get_switch_state(matter_), &first_state_,
            daxo::bind<&MatterShell::on_switch>(this)};
        cli_shell_start(shell_);
        cli_shell_join(shell_);
    }

private:
    void greet() {
        printf("\r\n\033[30m\033[107m   ↓  Matter  " ANSI_RESET "\r\n");
        printf("\033[30m\033[107m  ↗ ↖ CLI     " ANSI_RESET "\r\n\r\n");
        printf("  %s\r\n", switch_line(first_state_).c_str());
    }

    void on_switch(const MatterSwitchState& state) {
        cli_shell_notification_print(shell_, switch_line(state));
    }

    void on_event(const MatterEvent& event) {
        const daxo::String text;
        if (event.type == MatterEventTypeCommissioning) {
            const char* name = kCommissioningNames[event.commissioning_status];
            if (!name) return;
            daxo_string_printf(text, "Commissioning status: %s", name);
        } else if (event.type == MatterEventTypeFabricCountChanged) {
            daxo_string_printf(text, "Fabrics count: %" PRIu32, event.fabric_count);
        }
        cli_shell_notification_print(shell_, text);
    }

    daxo::Record<Matter> matter_{RECORD_MATTER};
    daxo::Owned<CliRegistry, cli_registry_free> registry_{cli_registry_alloc()};
    daxo::Owned<CliShell, cli_shell_free> shell_;
    MatterSwitchState first_state_{};
};

}  // namespace

void matter_cli_command(PipeSide* pipe, DaxoString*, void*) {
    MatterShell{pipe}.run();
}
