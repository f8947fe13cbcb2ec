/*
 * Plays the source at the far end of the cable, driven by timers and by what the port reports.
 * Replies and offers wait in one queue, whose front message is sent and repeated until the sink's
 * GoodCRC arrives or its tries run out. Bytes from the sink are decoded, acknowledged and, if they
 * hold a request, judged against the offers. A change of cable or setup, and a hard reset from
 * either side, drops all of that and begins again with the offers.
 */
#include "sim/board/pd_source.h"

#include <cstring>

#include "sim/fail.h"

namespace sim {
namespace {

constexpr char kName[] = "PD source";

// Messages without objects, and with them.
enum : uint16_t { kGoodCrc = 1, kAccept = 3, kReject = 4, kPsRdy = 6 };
// Both lists use the value 1, so a type means nothing until it is known whether the message has
// objects.
enum : uint16_t { kSourceCapabilities = 1, kRequest = 2 };

// put_on_line sets this bit and the next in each header, and decode fails on a sink's message that
// has either.
constexpr uint16_t kFromDfp = 1 << 5;
constexpr uint16_t kFromSource = 1 << 8;
constexpr uint16_t kExtended = 1 << 15;

constexpr unsigned kSafeMv = 5000;
constexpr unsigned kTriesPerMessage = 3;
constexpr unsigned kOffersUntilSilence = 50;

constexpr Time kTurnaround = 50us;
constexpr Time kGoodCrcLimit = 1100us;
constexpr Time kThinkingTime = 2ms;
constexpr Time kRequestLimit = 30ms;
constexpr Time kSupplyTransition = 50ms;
constexpr Time kOfferPeriod = 150ms;
constexpr Time kResetRecovery = 700ms;
constexpr Time kPpsLimit = 15s;

// `count` must stay below 32, or the shift of 1u is undefined. bits(0x1042, 12, 3) is 1.
constexpr unsigned bits(uint32_t word, unsigned first, unsigned count) {
    return word >> first & ((1u << count) - 1);
}

bool is_control(const PdMessage& message, unsigned type) {
    return message.objects.empty() && message.type() == type;
}

bool is_data(const PdMessage& message, unsigned type) {
    return !message.objects.empty() && !(message.header & kExtended) && message.type() == type;
}

// The header, low byte first, gives the number of objects, and the length must match it exactly:
// 0x1042 announces one object, so six bytes in all. Fewer than two bytes leave the header zero and
// fail the same check.
PdMessage decode(std::span<const uint8_t> bytes) {
    PdMessage message;
    if (bytes.size() >= 2) message.header = bytes[0] | bytes[1] << 8;
    message.objects.resize(bits(message.header, 12, 3));
    if (bytes.size() != 2 + 4 * message.objects.size() ||
        (message.header & (kFromDfp | kFromSource))) {
        fail(kName, "%zu bytes with the header 0x%04x", bytes.size(), message.header);
    }
    for (size_t i = 0; i < message.objects.size(); ++i) {
        std::memcpy(&message.objects[i], &bytes[2 + 4 * i], 4);
    }
    return message;
}

}  // namespace

// Steps of 50 mV and 10 mA, rounded down: 9000 mV and 3000 mA become 180 << 10 | 300. The top two
// bits stay zero, by which read_offer knows a fixed supply.
uint32_t PdSource::fixed_offer(unsigned mv, unsigned ma) {
    return mv / 50 << 10 | ma / 10;
}

// Steps of 100 mV and 50 mA, rounded down: 3300 to 11000 mV at 3000 mA gives the fields 33, 110
// and 60.
uint32_t PdSource::pps_offer(unsigned min_mv, unsigned max_mv, unsigned ma) {
    return 3u << 30 | max_mv / 100 << 17 | min_mv / 100 << 8 | ma / 50;
}

std::optional<PdSource::Offer> PdSource::read_offer(uint32_t object) {
    if (bits(object, 30, 2) == 0) {
        const unsigned mv = bits(object, 10, 10) * 50;
        return Offer{mv, mv, bits(object, 0, 10) * 10, false};
    }
    if (bits(object, 28, 4) != 0b1100) return {};
    return Offer{bits(object, 8, 8) * 100, bits(object, 17, 8) * 100, bits(object, 0, 7) * 50,
                 true};
}

PdSource::PdSource(Clock& clock, Ucpd& port, Charger& charger)
    : port_(port),
      charger_(charger),
      send_timer_(clock, [this] { send_next(); }),
      acknowledge_timer_(clock, [this] { acknowledge(); }),
      patience_timer_(clock, [this] { hard_reset(); }) {
    charger.usb.changed.listen([this](bool) { follow_cable(); });
    port.transmitted.listen([this](unsigned line, auto bytes) {
        if (talks_on(line)) on_transmitted(bytes);
    });
    // A reset from the sink is not counted in hard_resets_.
    port.hard_reset_sent.listen([this](unsigned line) {
        if (talks_on(line)) start_over(kResetRecovery);
    });
    follow_cable();
}

bool PdSource::talks_on(unsigned line) const {
    return charger_.usb.level() && !setup_.offers.empty() && line == setup_.cc_line;
}

void PdSource::set_up(const Setup& setup) {
    setup_ = setup;
    follow_cable();
}

// One line gets the level for the advertised current, 1500 mA giving 2, and the other gets 0, so
// turning the plug round also clears the line used before. With the cable out both are 0, and
// start_over leaves nothing queued.
void PdSource::follow_cable() {
    const unsigned level = setup_.type_c_ma >= 3000 ? 3 : setup_.type_c_ma >= 1500 ? 2 : 1;
    for (const unsigned line : {1, 2}) {
        port_.set_level(line, charger_.usb.level() && line == setup_.cc_line ? level : 0);
    }
    start_over(kOfferPeriod);
}

void PdSource::hard_reset() {
    if (!talks_on(setup_.cc_line)) return;
    ++hard_resets_;
    port_.receive_hard_reset(setup_.cc_line);
    start_over(kResetRecovery);
}

void PdSource::start_over(Time delay) {
    // The acknowledgement must not stay pending, as acknowledge() reads last_sink_id_, which is
    // emptied below.
    for (Timer* timer : {&send_timer_, &acknowledge_timer_, &patience_timer_}) timer->stop();
    outgoing_.clear();
    next_id_ = 0;
    last_sink_id_.reset();
    set_contract({});
    offers_left_ = kOffersUntilSilence;
    queue({kSourceCapabilities, setup_.offers}, delay);
}

void PdSource::set_contract(const Contract& contract) {
    contract_ = contract;
    charger_.set_usb_mv(contract.mv ? contract.mv : kSafeMv);
}

// The delay of a message behind others counts from the delivery of the one ahead, not from this
// call. A message that finds the queue empty starts the timer itself.
void PdSource::queue(PdMessage message, Time delay) {
    if (!talks_on(setup_.cc_line)) return;
    outgoing_.push_back({std::move(message), delay});
    if (outgoing_.size() == 1) send_timer_.start(delay);
}

// Also the end of the wait for a GoodCRC.
void PdSource::send_next() {
    if (!port_.idle() || acknowledge_timer_.running()) return send_timer_.start(kTurnaround);
    Outgoing& next = outgoing_.front();
    // Calls with `tries` at 0, 1 and 2 send the message; the fourth finds 3 and gives up.
    if (next.tries++ == kTriesPerMessage) return on_lost();
    put_on_line(next.message, next_id_);
    // The wait covers the message's own time on the line as well as the sink's time to answer.
    send_timer_.start(Ucpd::time_of(2 + 4 * next.message.objects.size()) + kGoodCrcLimit);
}

// Rebuilds the header, keeping just the type and the extended bit. Offers with one object, ID 0
// and revision 3 give 0x11A1, sent as A1 11.
void PdSource::put_on_line(const PdMessage& message, unsigned id) {
    const uint16_t header = (message.header & kExtended) | message.objects.size() << 12 | id << 9 |
                            kFromSource | (setup_.revision - 1) << 6 | kFromDfp | message.type();
    std::vector<uint8_t> bytes{uint8_t(header), uint8_t(header >> 8)};
    for (const uint32_t object : message.objects) {
        for (const unsigned shift : {0, 8, 16, 24}) bytes.push_back(object >> shift);
    }
    port_.receive(setup_.cc_line, bytes, bad_crcs > 0);
    // An acknowledgement uses up one of the bad CRCs too.
    if (bad_crcs > 0) --bad_crcs;
}

void PdSource::acknowledge() {
    if (!port_.idle()) return acknowledge_timer_.start(kTurnaround);
    // Carries the sink's ID, not next_id_, and bypasses the queue, so it is neither repeated nor
    // waited for.
    put_on_line({kGoodCrc}, *last_sink_id_);
}

void PdSource::on_delivered() {
    const PdMessage message = std::move(outgoing_.front().message);
    outgoing_.pop_front();
    next_id_ = (next_id_ + 1) % 8;
    send_timer_.stop();
    if (!outgoing_.empty()) send_timer_.start(outgoing_.front().delay + kTurnaround);

    if (is_data(message, kSourceCapabilities)) patience_timer_.start(kRequestLimit);
    if (is_control(message, kPsRdy)) {
        // The voltage changes here, once the sink has acknowledged PS_RDY, not when its request is
        // accepted.
        set_contract(accepted_);
        // An accepted request stops this timer, so the sink keeps a programmable contract by
        // asking again within the limit.
        if (contract_.is_pps) patience_timer_.start(kPpsLimit);
    }
}

// A sink that does not acknowledge the offers may just not speak Power Delivery, or not yet.
void PdSource::on_lost() {
    if (!is_data(outgoing_.front().message, kSourceCapabilities)) return hard_reset();
    outgoing_.front().tries = 0;
    // Each round has three tries. After the last round the source falls silent until start_over.
    if (--offers_left_ > 0) return send_timer_.start(kOfferPeriod);
    outgoing_.clear();
}

void PdSource::on_transmitted(std::span<const uint8_t> bytes) {
    const PdMessage message = decode(bytes);
    if (is_control(message, kGoodCrc)) {
        // A front message still waiting out its delay has not been sent, though next_id_ is
        // already its ID.
        const bool awaited = !outgoing_.empty() && outgoing_.front().tries > 0;
        if (awaited && message.id() == next_id_) on_delivered();
        return;
    }
    // A repetition is acknowledged as well, since the sink may have missed the first GoodCRC.
    acknowledge_timer_.start(kTurnaround);
    if (last_sink_id_ == message.id()) return;  // A repetition.
    last_sink_id_ = message.id();

    received(message);
    if (is_data(message, kRequest)) on_request(message.objects[0]);
}

void PdSource::on_request(uint32_t request) {
    const auto contract = judge(request);
    // The patience timer keeps running after a refusal, so the sink has what is left of it to ask
    // for something acceptable.
    if (!contract) return queue({kReject}, kThinkingTime);
    patience_timer_.stop();
    accepted_ = *contract;
    queue({kAccept}, kThinkingTime);
    queue({kPsRdy}, kSupplyTransition);
}

// Positions count from 1. For a programmable offer the request names voltage in steps of 20 mV and
// current in steps of 50 mA: 450 and 60 mean 9000 mV and 3000 mA. For a fixed one the voltage
// comes from the offer, so just the current can be too high.
std::optional<PdSource::Contract> PdSource::judge(uint32_t request) const {
    const unsigned position = bits(request, 28, 4);
    if (position == 0 || position > setup_.offers.size()) return {};
    const auto offer = read_offer(setup_.offers[position - 1]);
    if (!offer) return {};

    const Contract wanted =
        offer->is_pps ? Contract{bits(request, 9, 12) * 20, bits(request, 0, 7) * 50, true}
                      : Contract{offer->max_mv, bits(request, 10, 10) * 10, false};
    if (wanted.mv < offer->min_mv || wanted.mv > offer->max_mv || wanted.ma > offer->ma) return {};
    return wanted;
}

}  // namespace sim
