/*
 * Carries Ethernet frames between the device and a TAP interface of the host over one non-blocking
 * descriptor. The constructor attaches to the interface and joins the poller; dispatch() then
 * hands arriving frames to to_device, and from_device() writes the other way. Frames are dropped
 * in both directions while the link is down.
 */
#include "sim/outside/tap_side.h"

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "sim/fail.h"

namespace sim {

TapSide::TapSide(Poller& poller, const std::string& name)
    : descriptor_(open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC)) {
    ifreq request{};
    request.ifr_flags = IFF_TAP | IFF_NO_PI;
    // Copies at most IFNAMSIZ - 1 characters into the zeroed request, so the name stays
    // terminated.
    name.copy(request.ifr_name, IFNAMSIZ - 1);
    if (descriptor_ < 0 || ioctl(descriptor_, TUNSETIFF, &request) != 0) {
        refuse("cannot attach to the TAP device %s: %m", name.c_str());
    }
    poller.add(*this);
}

TapSide::~TapSide() {
    close(descriptor_);
}

void TapSide::from_device(PacketView frame) {
    if (!up_) return;
    // An interface that is down refuses the frame, which is then lost as on a wire.
    [[maybe_unused]] const ssize_t written = write(descriptor_, frame.data(), frame.size());
}

void TapSide::dispatch(const Poller& poller) {
    if (!(poller.events(index_) & POLLIN)) return;
    uint8_t frame[2048];
    // Reads until the queue is empty, even while the link is down, so that stale frames do not
    // turn up after the next link_up().
    for (ssize_t size; (size = read(descriptor_, frame, sizeof frame)) > 0;) {
        if (up_) to_device(PacketView(frame, size));
    }
}

}  // namespace sim
