/// The device drawn in text, for the shell's greetings.
#pragma once

#define CLI_BANNER_FRAME "\033[38;2;255;130;0m"
#define CLI_BANNER_NAME "\033[91m"

/// The device with its name on the matrix, and six characters beside that.
// clang-format off
#define CLI_DEVICE_BANNER(beside) \
    CLI_BANNER_FRAME "      ._______.              .___.  .___.\r\n" \
    " .----'-------'--------------'---'--'---'------.\r\n" \
    " |  " CLI_BANNER_NAME " ____      _                        " "      " CLI_BANNER_FRAME " |\r\n" \
    " |  " CLI_BANNER_NAME "|_  / ___ | | _ __  ___  _ _  __ _  " "      " CLI_BANNER_FRAME " |\r\n" \
    " |  " CLI_BANNER_NAME " / / / -_)| || '_ \\/ _ \\| '_|/ _` | " beside CLI_BANNER_FRAME " |\r\n" \
    " |  " CLI_BANNER_NAME "/___|\\___||_|| .__/\\___/|_|  \\__,_| " "      " CLI_BANNER_FRAME " |\r\n" \
    " |  " CLI_BANNER_NAME "             |_|                    " "      " CLI_BANNER_FRAME " |\r\n" \
    " '---------------------------------------------'\r\n\r\n"
// clang-format on
