#include "applications/services/power/usb_pd/usb_pd.h"

#include <algorithm>
#include <array>

#include "applications/services/power/usb_pd/port.h"
#include "targets/k21/chip/ucpd.h"

namespace {

using namespace pd;

constexpr char kTag[] = "UsbPD";

constexpr uint32_t kQueueSize = 16;
constexpr daxo::Milliseconds kLinePollPeriod = 500ms;
constexpr daxo::Milliseconds kPpsRenewalPeriod = 10s;
constexpr uint8_t kHardResetsUntilFallback = 3;

constexpr uint32_t kSafeVoltageMv = 5000;
constexpr uint32_t kMaxCurrentMa = 3000;

/// By `Attachment::level`.
constexpr std::array<uint32_t, 4> kTypeCCurrentMa = {500, 500, 1500, 3000};

constexpr std::array kSinkCapabilities = {
    kFixedUsbCapable | kFixedVoltage(kSafeVoltageMv) | kFixedCurrent(kMaxCurrentMa),
    kFixedUsbCapable | kFixedVoltage(9000) | kFixedCurrent(kMaxCurrentMa),
};

/// Nothing for the kinds of supply that this device cannot use.
std::optional<PowerPdCapability> parse_offer(uint32_t object, uint8_t position) {
    if (kSupplyType.of(object) == kSupplyFixed) {
        return {{kFixedVoltage.of(object), kFixedVoltage.of(object),
                 std::min(kFixedCurrent.of(object), kMaxCurrentMa), position, true}};
    }
    if (kSupplyType.of(object) == kSupplyAugmented && kAugmentedType.of(object) == kAugmentedPps) {
        return {{kPpsVoltageMin.of(object), kPpsVoltageMax.of(object),
                 std::min(kPpsCurrent.of(object), kMaxCurrentMa), position, false}};
    }
    return {};
}

const PowerPdCapability* choose_offer(const PowerUsbPdCapability& caps, uint32_t voltage_mv,
                                      uint32_t current_ma) {
    const PowerPdCapability* chosen = nullptr;
    for (const PowerPdCapability& offer : std::span{caps.cap, caps.cap_number}) {
        const bool fits = voltage_mv >= offer.voltage_min && voltage_mv <= offer.voltage_max &&
                          current_ma <= offer.current_max;
        if (fits && (offer.is_fixed || !chosen || !chosen->is_fixed)) chosen = &offer;
    }
    return chosen;
}

uint32_t request_object(const PowerPdCapability& offer, uint32_t voltage_mv, uint32_t current_ma) {
    return kRequestPosition(offer.pdo_id) | kRequestUsbCapable | kRequestNoUsbSuspend |
           (offer.is_fixed ? kRequestCurrent(current_ma) | kRequestMaxCurrent(current_ma)
                           : kRequestPpsVoltage(voltage_mv) | kRequestPpsCurrent(current_ma));
}

}  // namespace

struct PowerUsbPd : daxo::Pinned {
    PowerUsbPd(DaxoEventLoop* loop, Power* power)
        : power_(power),
          events_(loop, kQueueSize, daxo::bind<&PowerUsbPd::on_event>(this)),
          poll_timer_(loop, daxo::bind<&Port::watch_lines>(&port_), DaxoEventLoopTimerTypePeriodic),
          renewal_timer_(loop, daxo::bind<&PowerUsbPd::renew>(this)) {}

    void start();
    void request(uint32_t voltage_mv, uint32_t current_ma);
    const PowerUsbPdCapability& capabilities() const { return caps_; }

private:
    struct Request {
        uint32_t voltage_mv = kSafeVoltageMv;
        uint32_t current_ma = 0;
        uint8_t position = 0;
        bool is_renewal = false;  ///< Its contract is the one in force, and no news.
    };

    void on_event(const PortEvent& event);
    void on_lines_changed(Attachment attachment);
    void on_hard_reset();
    void on_message(const Message& message);
    void on_control_message(Header header);
    void on_offers(const Message& message);

    void attach(Attachment attachment);
    void use_type_c_current();
    void forget_request();
    void renew();
    void refuse(const char* kind, Header header);

    Power* power_;
    daxo::LoopQueue<PortEvent> events_;
    Port port_{events_};
    daxo::LoopTimer poll_timer_;
    daxo::LoopTimer renewal_timer_;

    bool started_ = false;
    Attachment attachment_{};
    PowerUsbPdCapability caps_{};
    Request request_;
    uint8_t hard_resets_ = 0;
};

void PowerUsbPd::start() {
    daxo_check(!std::exchange(started_, true));
    attach(port_.start());
    // The source has long given up offering, or still holds a contract from before a restart.
    if (attachment_.line) port_.send_hard_reset();
    poll_timer_.start(kLinePollPeriod);
}

void PowerUsbPd::on_event(const PortEvent& event) {
    switch (event.type) {
    case PortEvent::Type::LinesChanged: return on_lines_changed(event.attachment);
    case PortEvent::Type::HardReset: return on_hard_reset();
    case PortEvent::Type::ReceiveError: return DAXO_LOG_W(kTag, "Rx error");
    case PortEvent::Type::Received:
        if (!attachment_.line) return;
        if (event.ordered_set == UCPD_RX_ORDSET_SOP) return on_message(event.message);
        return DAXO_LOG_W(kTag, "Unknown Ordered Set type %u", event.ordered_set);
    }
}

void PowerUsbPd::on_lines_changed(Attachment attachment) {
    // Under a contract the source uses its pull-up's level for signalling.
    if (attachment.line == attachment_.line) return;
    DAXO_LOG_D(kTag, "CC change line:%u level:%u", attachment.line, attachment.level);
    attach(attachment);
}

void PowerUsbPd::attach(Attachment attachment) {
    attachment_ = attachment;
    hard_resets_ = 0;
    forget_request();
    if (attachment.line) {
        port_.connect(attachment.line);
    } else {
        port_.disconnect();
    }
    use_type_c_current();
}

void PowerUsbPd::use_type_c_current() {
    caps_ = {.passive_mode_current = kTypeCCurrentMa[attachment_.level],
             .cc_line = attachment_.line};
    power_on_usb_pd_update(power_, kSafeVoltageMv, caps_.passive_mode_current);
}

void PowerUsbPd::forget_request() {
    request_ = {};
    renewal_timer_.stop();
    caps_.cap_id_current = 0;
}

void PowerUsbPd::on_hard_reset() {
    forget_request();
    DAXO_LOG_W(kTag, "HRST");
    if (++hard_resets_ < kHardResetsUntilFallback) return;

    hard_resets_ = 0;
    port_.disconnect();
    use_type_c_current();
    DAXO_LOG_W(kTag, "Fallback to passive mode");
}

void PowerUsbPd::on_message(const Message& message) {
    const Header header = message.header;
    if (!header.is_from_partner()) return;
    if (header.extended) return refuse("ext", header);
    if (header.object_count == 0) return on_control_message(header);
    if (static_cast<Data>(header.type) == Data::SourceCapabilities) return on_offers(message);
    refuse("data", header);
}

void PowerUsbPd::on_control_message(Header header) {
    switch (static_cast<Control>(header.type)) {
    case Control::GoodCrc: return port_.advance_message_id();
    case Control::Accept: caps_.cap_id_current = request_.position; return;
    case Control::PsRdy:
        if (std::exchange(request_.is_renewal, false)) return;
        return power_on_usb_pd_update(power_, request_.voltage_mv, request_.current_ma);
    case Control::GetSinkCap: return port_.send(Data::SinkCapabilities, kSinkCapabilities);
    default: return refuse("control", header);
    }
}

void PowerUsbPd::refuse(const char* kind, Header header) {
    port_.send(port_.revision() == kRevision30 ? Control::NotSupported : Control::Reject);
    DAXO_LOG_W(kTag, "Unsupported %s msg %u", kind, header.type);
}

void PowerUsbPd::on_offers(const Message& message) {
    caps_.cap_number = 0;
    for (uint8_t position = 1; position <= message.header.object_count; ++position) {
        if (const auto offer = parse_offer(message.objects[position - 1], position)) {
            caps_.cap[caps_.cap_number++] = *offer;
        }
    }
    request(kSafeVoltageMv, 0);
}

void PowerUsbPd::request(uint32_t voltage_mv, uint32_t current_ma) {
    const PowerPdCapability* offer = choose_offer(caps_, voltage_mv, current_ma);
    if (!offer) return;
    request_ = {voltage_mv, current_ma ? current_ma : offer->current_max, offer->pdo_id};

    // Sent before it is logged: the source waits only 24 ms for it.
    port_.send(Data::Request, std::array{request_object(*offer, voltage_mv, request_.current_ma)});
    DAXO_LOG_D(kTag, "Request %s cap %u", offer->is_fixed ? "fixed" : "PPS", offer->pdo_id);
    if (offer->is_fixed) {
        renewal_timer_.stop();
    } else {
        renewal_timer_.start(kPpsRenewalPeriod);
    }
}

void PowerUsbPd::renew() {
    request(request_.voltage_mv, request_.current_ma);
    request_.is_renewal = true;
}

PowerUsbPd* power_usb_pd_alloc(DaxoEventLoop* loop, Power* power) {
    daxo_check(loop && power);
    return new PowerUsbPd{loop, power};
}

void power_usb_pd_start(PowerUsbPd* pd) {
    daxo_check(pd);
    pd->start();
}

void power_usb_pd_request_power(PowerUsbPd* pd, uint32_t voltage_mv, uint32_t current_ma) {
    daxo_check(pd);
    pd->request(voltage_mv, current_ma);
}

void power_usb_pd_get_capabilities(PowerUsbPd* pd, PowerUsbPdCapability* capabilities) {
    daxo_check(pd && capabilities);
    *capabilities = pd->capabilities();
}
