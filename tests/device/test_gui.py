"""The GUI in a whole device."""

import re


def test_boot_starts_the_gui_with_the_themes_fonts(device, shell):
    def loaded_fonts():
        return set(re.findall(r"^(\w+) +[1-9]\d* +[1-9]\d*\s*$", shell.run("fontstat"), re.M))

    themes = {"vesk_regular_7", "vesk_bold_10", "vesk_regular_14"}
    device.advance_until(lambda: themes <= loaded_fonts())
