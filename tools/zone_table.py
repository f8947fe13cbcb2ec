#!/usr/bin/env python3
"""Generates the firmware's time zone table from tzdata's TZif files (RFC 8536).

A zone becomes its standing yearly rule plus the changes, from the year 2000 on, that came before
that rule took hold. The table is thus exact for every date that the RTC can hold.
"""

import argparse
import calendar
import re
import struct
import time
from pathlib import Path
from typing import NamedTuple, Optional

FIRST_SECOND = calendar.timegm((2000, 1, 1, 0, 0, 0))
MAX_NAME_LENGTH = 17

_NAME = r"<?((?<=<)[^>]+|[A-Za-z]+)>?"
_CLOCK = r"([-+]?[\d:]+)"
_DAY = rf",M(\d+)\.(\d)\.(\d)(?:/{_CLOCK})?"
RULE_PATTERN = re.compile(rf"{_NAME}{_CLOCK}(?:{_NAME}{_CLOCK}?{_DAY}{_DAY})?")


class Clock(NamedTuple):
    """What the wall clocks of a zone show."""

    offset_minutes: int
    abbreviation: str


class Change(NamedTuple):
    at: int
    clock: Clock


class YearlyChange(NamedTuple):
    month: int
    week: int  # 1 to 4, or 5 for the last
    weekday: int  # 0 is Sunday
    utc_minutes: int  # from the start of that day; may fall on another

    def moment(self, year: int) -> int:
        weeks = calendar.Calendar().itermonthdays2(year, self.month)
        days = [day for day, weekday in weeks if day and (weekday + 1) % 7 == self.weekday]
        day = days[min(self.week, len(days)) - 1]
        return calendar.timegm((year, self.month, day, 0, 0, 0)) + self.utc_minutes * 60


class Rule(NamedTuple):
    standard: Clock
    daylight: Optional[Clock] = None
    start: Optional[YearlyChange] = None
    end: Optional[YearlyChange] = None

    def changes_around(self, moment: int) -> list[Change]:
        if not self.daylight:
            return [Change(0, self.standard)]
        year = time.gmtime(moment).tm_year
        return sorted(
            Change(change.moment(y), clock)
            for y in (year - 1, year, year + 1)
            for change, clock in ((self.start, self.daylight), (self.end, self.standard))
        )

    def holds(self, clock: Clock, since: int, until: int) -> bool:
        """Whether the rule gives `clock` all through [since, until)."""
        changes = self.changes_around(since)
        current = [change.clock for change in changes if change.at <= since][-1]
        return current == clock and not any(since < change.at < until for change in changes)


def minutes(text: str) -> int:
    hours, _, rest = text.lstrip("+-").partition(":")
    value = int(hours) * 60 + int(rest or 0)
    return -value if text.startswith("-") else value


def parse_rule(text: str) -> Rule:
    """Reads a POSIX TZ text such as "CET-1CEST,M3.5.0,M10.5.0/3"."""
    match = RULE_PATTERN.fullmatch(text)
    if not match:
        raise SystemExit(f"unsupported time zone rule: {text}")
    name, west, daylight_name, daylight_west, *days = match.groups()
    standard = Clock(-minutes(west), name)
    if not daylight_name:
        return Rule(standard)
    offset = -minutes(daylight_west) if daylight_west else standard.offset_minutes + 60
    daylight = Clock(offset, daylight_name)
    start, end = (
        YearlyChange(int(month), int(week), int(day), minutes(at or "2") - before.offset_minutes)
        for (month, week, day, at), before in ((days[:4], standard), (days[4:], daylight))
    )
    # Irish law makes summer the standard and winter the exception; users expect the reverse.
    if daylight < standard:
        return Rule(daylight, standard, end, start)
    return Rule(standard, daylight, start, end)


def read_zone(path: Path) -> tuple[list[Change], Rule]:
    """The changes from the year 2000 on, led by the clock then in force, and the rule."""
    data = path.read_bytes()
    header = struct.Struct(">20x6I")
    utc_flags, standard_flags, leaps, times, types, characters = header.unpack_from(data)
    # The first block holds 32-bit times; the one that follows has them all.
    at = header.size + times * 5 + types * 6 + characters + leaps * 8 + standard_flags + utc_flags
    *_, times, types, _ = header.unpack_from(data, at)
    fields = struct.Struct(f">{times}q{times}s{types * 6}s")
    *moments, indexes, records = fields.unpack_from(data, at + header.size)
    names = data[at + header.size + fields.size :]
    clocks = [
        Clock(offset // 60, names[start : names.index(0, start)].decode())
        for offset, _, start in struct.iter_unpack(">iBB", records)
    ]
    changes = [Change(0, clocks[0])]
    for moment, index in zip(moments, indexes):
        if moment <= FIRST_SECOND:
            changes = [Change(0, clocks[index])]
        elif moment != 2**31 - 1:  # a filler that some builds of tzdata add for old readers
            changes.append(Change(moment, clocks[index]))
    return changes, parse_rule(data.split(b"\n")[-2].decode())


def history(changes: list[Change], rule: Rule) -> list[Change]:
    """Drops the changes that the rule repeats. The last one left is where the rule takes hold."""
    changes = list(changes)
    while len(changes) > 1:
        before, last = changes[-2:]
        if not rule.holds(before.clock, max(before.at, FIRST_SECOND), last.at):
            return changes
        changes.pop()
    return []


def render_clock(clock: Clock) -> str:
    return f'{{{clock.offset_minutes}, "{clock.abbreviation}"}}'


def render_rule(rule: Rule) -> str:
    fields = [render_clock(rule.standard), "{}", "{}", "{}"]
    if rule.daylight:
        yearly = ["{%d, %d, %d, %d}" % change for change in (rule.start, rule.end)]
        fields[1:] = [render_clock(rule.daylight), *yearly]
    return ", ".join(fields)


def render(zones: dict[str, Path]) -> str:
    lines = ["// Generated by tools/zone_table.py.", '#include "lib/datetime/zone_rules.h"']
    read = {name: read_zone(path) for name, path in sorted(zones.items())}
    pasts = {name: history(changes, rule) for name, (changes, rule) in read.items()}
    # A history names its clocks by their place in one table, a byte each.
    clocks = sorted({change.clock for past in pasts.values() for change in past})
    if len(clocks) > 256:
        raise SystemExit(f"{len(clocks)} clocks in the histories; a byte names 256")
    place = {clock: index for index, clock in enumerate(clocks)}
    table = ", ".join(map(render_clock, clocks))
    lines.append(f"constinit const ZoneClock kZoneClocks[] = {{{table}}};")
    lines.append("namespace {")
    rows = []
    for index, (name, (_, rule)) in enumerate(read.items()):
        past = pasts[name]
        spans = f"kHistory{index}, kHistoryClocks{index}" if past else "{}, nullptr"
        if past:
            times = ", ".join(f"{change.at}u" for change in past)
            places = ", ".join(str(place[change.clock]) for change in past)
            lines.append(f"constexpr uint32_t kHistory{index}[] = {{{times}}};")
            lines.append(f"constexpr uint8_t kHistoryClocks{index}[] = {{{places}}};")
        lines.append(f"constexpr ZoneRules kRules{index} = {{{render_rule(rule)}, {spans}}};")
        offset = f"utz_offset_from_minutes({rule.standard.offset_minutes})"
        rows.append(f'    {{"{name}", {offset}, "%s", &kRules{index}}},')
    lines += ["constexpr TimeZone kZones[] = {", *rows, "};", "}"]
    lines += ["std::span<const TimeZone> utz_get_zones() { return kZones; }", ""]
    return "\n".join(lines)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("zones", type=Path, help="the list of zones to include")
    parser.add_argument("output", type=Path)
    parser.add_argument("--tzdata", type=Path, required=True, help="a zoneinfo folder")
    options = parser.parse_args()

    zones = {}
    for key in re.sub(r"#.*", "", options.zones.read_text()).split():
        name = key.rpartition("/")[2].replace("_", " ")
        if len(name) > MAX_NAME_LENGTH or name in zones:
            raise SystemExit(f"zone name too long or used twice: {name}")
        zones[name] = options.tzdata / key
    options.output.parent.mkdir(parents=True, exist_ok=True)
    options.output.write_text(render(zones))


if __name__ == "__main__":
    main()
