#include "applications/system/updater/updater.h"

#include <atomic>

#include "lib/daxo/daxo.h"

struct Updater {
    daxo::EventLoop loop;
    std::atomic<uint32_t> pauses = 0;
};

void updater_pause_autoupdates(Updater* updater) {
    daxo_check(updater);
    ++updater->pauses;
}

void updater_resume_autoupdates(Updater* updater) {
    daxo_check(updater);
    const uint32_t held = updater->pauses--;
    daxo_check(held > 0);
}

bool updater_are_autoupdates_paused(Updater* updater) {
    daxo_check(updater);
    return updater->pauses > 0;
}

int32_t updater_srv(void*) {
    auto* updater = new Updater;
    daxo_record_create(RECORD_UPDATER, updater);
    updater->loop.run();
    return 0;
}
