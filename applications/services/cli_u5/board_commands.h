#pragma once

#include "lib/cli/command.h"

void cli_command_gpio(PipeSide* pipe, DaxoString* args, void* context);
void cli_command_otp(PipeSide* pipe, DaxoString* args, void* context);
