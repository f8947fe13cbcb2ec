/// The firmware updater's service.
#pragma once

struct Updater;

inline constexpr char RECORD_UPDATER[] = "updater";

/// Holds automatic updates off until the matching resume. Pauses are counted. Any thread; neither
/// call waits.
void updater_pause_autoupdates(Updater* updater);

/// A resume without a pause stops the system.
void updater_resume_autoupdates(Updater* updater);

bool updater_are_autoupdates_paused(Updater* updater);
