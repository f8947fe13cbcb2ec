/*
 * Keeps named files in one folder that a single process holds at a time. The constructor makes the
 * folder and locks it; `load` and `save` then work on whole files.
 */
#include "sim/state_folder.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "sim/fail.h"

namespace sim {

StateFolder::StateFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code error;
    // A failure here is not looked at, as `open` then fails and reports it.
    std::filesystem::create_directories(folder_, error);
    // The descriptor, and with it the lock, stays until the process ends.
    const int descriptor = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) refuse("cannot open the state folder %s: %m", folder_.c_str());
    // The lock belongs to the open descriptor. `O_CLOEXEC` keeps programs started from here from
    // inheriting it and holding the folder longer.
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        refuse("another simulator uses %s; choose a folder with --state", folder_.c_str());
    }
    // Comes after the lock, so that it is a leftover that goes and not the file of a running
    // simulator.
    std::filesystem::remove(path("ports.json"), error);
}

std::optional<std::string> StateFolder::load(std::string_view name) const {
    std::ifstream file(path(name), std::ios::binary);
    if (!file) return {};
    // An empty file gives an empty string, unlike a missing one.
    return (std::ostringstream() << file.rdbuf()).str();
}

bool StateFolder::load(std::string_view name, std::span<uint8_t> bytes) const {
    const auto content = load(name);
    if (!content || content->size() != bytes.size()) return false;
    std::ranges::copy(*content, bytes.begin());
    return true;
}

void StateFolder::save(std::string_view name, std::string_view bytes) const {
    const auto temporary = path(name) += ".new";
    // The flush brings write errors out before the check, and the stream is closed before the
    // rename. Until then the old file stays whole.
    if (!(std::ofstream(temporary, std::ios::binary) << bytes << std::flush)) {
        refuse("cannot write %s: %m", temporary.c_str());
    }
    std::filesystem::rename(temporary, path(name));
}

void StateFolder::save(std::string_view name, std::span<const uint8_t> bytes) const {
    save(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace sim
