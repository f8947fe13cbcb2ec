// The thread that runs TinyUSB, and TinyUSB's callbacks.
#include <lwip/pbuf.h>
#include <tusb.h>

#include <atomic>

#include "applications/services/usb_network/usb_link.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_usb.h"

namespace {

constexpr char kTag[] = "UsbGlue";
constexpr uint8_t kPort = 0;

struct UsbService {
    /// Held around all of TinyUSB. Its NCM driver expects one thread, but frames are sent by
    /// whoever holds the IP stack's core lock. That lock comes first.
    daxo::Mutex lock;
    daxo::Semaphore has_events;
    /// The IP stack has taken enough frames to be handed the one that TinyUSB keeps.
    std::atomic<bool> has_room{false};
};

UsbService* service = nullptr;

/// For callbacks, which hold the service's lock and must not wait for the core lock with it.
void change_link(const char* event, void (*change)()) {
    daxo_mutex_release(service->lock);
    DAXO_LOG_I(kTag, "%s", event);
    change();
    daxo_mutex_acquire(service->lock, DaxoWaitForever);
}

}  // namespace

int32_t usb_srv(void*) {
    service = new UsbService;
    usb_network_init();
    daxo_hal_usb_set_irq([](void*) { tud_int_handler(kPort); }, nullptr);
    daxo_thread_set_current_priority(DaxoThreadPriorityHigh);

    const tusb_rhport_init_t device{.role = TUSB_ROLE_DEVICE, .speed = TUSB_SPEED_AUTO};
    tusb_rhport_init(kPort, &device);
    while (true) {
        service->has_events.acquire();
        const daxo::Lock lock{service->lock};
        if (service->has_room.exchange(false)) tud_network_recv_renew();
        tud_task_ext(0, false);
    }
}

bool usb_service_send(pbuf* frame) {
    const daxo::Lock lock{service->lock};
    if (!tud_mounted() || !tud_network_can_xmit(frame->tot_len)) return false;
    tud_network_xmit(frame, 0);
    return true;
}

void usb_service_has_room(void*) {
    service->has_room = true;
    service->has_events.release();
}

void tud_event_hook_cb(uint8_t, uint32_t, bool) {
    service->has_events.release();
}

void tud_mount_cb() {
    change_link("Mounted", usb_network_link_up);
}

void tud_umount_cb() {
    change_link("Unmounted", usb_network_link_down);
}

// The controller cannot see VBUS, so this is also what pulling the cable looks like.
void tud_suspend_cb(bool) {
    change_link("Suspended", usb_network_link_down);
}

void tud_resume_cb() {
    change_link("Resumed", usb_network_link_up);
}

// A frame refused stays in its block, and the block in the only receive buffer, so the controller
// takes no further block until the frame has been handed over.
bool tud_network_recv_cb(const uint8_t* frame, uint16_t size) {
    if (!usb_network_rx({frame, size})) return false;
    tud_network_recv_renew();
    return true;
}

uint16_t tud_network_xmit_cb(uint8_t* destination, void* frame, uint16_t) {
    return usb_network_tx(destination, static_cast<const pbuf*>(frame));
}
