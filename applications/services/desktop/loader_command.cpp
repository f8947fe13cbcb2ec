#include "applications/services/desktop/desktop.h"
#include "applications/services/loader/loader.h"
#include "lib/cli/command.h"
#include "lib/daxo/record.h"

namespace {

void open_app(DaxoString* args) {
    const daxo::String name;
    if (!args_read_probably_quoted_string_and_trim(args, name)) {
        printf("No application provided\r\n");
        return;
    }
    const daxo::Record<Desktop> desktop{RECORD_DESKTOP};
    if (!desktop_replace_current_app(desktop, name.c_str(), daxo_string_get_cstr(args))) {
        printf("Failed to launch %s", name.c_str());
    }
}

void kill_app(DaxoString*) {
    switch (loader_stop(daxo::Record<Loader>{RECORD_LOADER})) {
    case LoaderStatusOk: printf("App stopped successfully\r\n"); break;
    case LoaderStatusErrorAppNotRunning: printf("No app running\r\n"); break;
    case LoaderStatusErrorNoSignalHandler:
        printf("Failed to stop: update app to support signals\r\n");
        break;
    default: printf("Failed to stop: unexpected loader status"); break;
    }
}

struct Subcommand {
    const char* name;
    void (*run)(DaxoString* args);
};

constexpr Subcommand kSubcommands[] = {{"open", open_app}, {"kill", kill_app}};

}  // namespace

void loader_cli_command(PipeSide*, DaxoString* args, void*) {
    if (const Subcommand* subcommand = cli_take_subcommand(args, kSubcommands)) {
        return subcommand->run(args);
    }
    printf("Usage:\r\n"
           "loader <cmd> <args>\r\n"
           "Cmd list:\r\n"
           "\topen <Application Name:string>\t - Open application by name\r\n"
           "\tkill\t - Kill the current application\r\n");
}
