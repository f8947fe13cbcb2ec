/// What is at the other end of the USB-C cable: a Type-C source, which speaks Power Delivery if it
/// has offers. Its supply stays up through a hard reset.
#pragma once

#include <deque>

#include "sim/board/charger.h"
#include "sim/chip/ucpd.h"

namespace sim {

/// A header and its data objects.
struct PdMessage {
    uint16_t header = 0;
    std::vector<uint32_t> objects;

    unsigned type() const { return header & 0x1F; }
    unsigned id() const { return header >> 9 & 7; }
    bool operator==(const PdMessage&) const = default;
};

class PdSource {
public:
    /// Power data objects, for `Setup::offers`.
    static uint32_t fixed_offer(unsigned mv, unsigned ma);
    static uint32_t pps_offer(unsigned min_mv, unsigned max_mv, unsigned ma);

    struct Offer {
        unsigned min_mv;
        unsigned max_mv;
        unsigned ma;
        bool is_pps;
    };

    /// Nothing for another kind of supply.
    static std::optional<Offer> read_offer(uint32_t object);

    /// By default, a computer's port.
    struct Setup {
        std::vector<uint32_t> offers;  ///< At most seven, fixed 5 V first.
        unsigned type_c_ma = 1500;     ///< 500, 1500 or 3000.
        unsigned cc_line = 1;          ///< 1 or 2: which way round the plug is.
        unsigned revision = 3;         ///< 2 or 3.
    };

    struct Contract {
        unsigned mv = 0;
        unsigned ma = 0;
        bool is_pps = false;
    };

    /// It follows the charger's cable, and sets its input voltage.
    PdSource(Clock& clock, Ucpd& port, Charger& charger);

    /// Replaces the source without pulling the cable, so the sink may not notice a new pull-up.
    void set_up(const Setup& setup);
    const Setup& setup() const { return setup_; }

    /// All zeros while there is none.
    const Contract& contract() const { return contract_; }

    /// Those that the source has sent, also on its own account: when the sink does not answer, or
    /// lets a programmable contract lapse.
    unsigned hard_resets() const { return hard_resets_; }
    void hard_reset();

    /// Sends a message out of turn. Only the type and the extended bit of `header` count.
    void send(PdMessage message) { queue(std::move(message), 0ms); }

    /// So many of the next messages leave with a bad CRC.
    unsigned bad_crcs = 0;

    /// Each new message from the sink, but for GoodCRC.
    Signal<const PdMessage&> received;

private:
    struct Outgoing {
        PdMessage message;
        Time delay;
        unsigned tries = 0;
    };

    bool talks_on(unsigned line) const;
    void follow_cable();
    void start_over(Time delay);
    void set_contract(const Contract& contract);

    void queue(PdMessage message, Time delay);
    void send_next();
    void put_on_line(const PdMessage& message, unsigned id);
    void acknowledge();
    void on_delivered();
    void on_lost();

    void on_transmitted(std::span<const uint8_t> bytes);
    void on_request(uint32_t request);
    std::optional<Contract> judge(uint32_t request) const;

    Ucpd& port_;
    Charger& charger_;
    Setup setup_;
    Contract contract_;
    Contract accepted_;
    unsigned hard_resets_ = 0;
    unsigned offers_left_ = 0;

    unsigned next_id_ = 0;
    std::optional<unsigned> last_sink_id_;
    std::deque<Outgoing> outgoing_;
    Timer send_timer_;
    Timer acknowledge_timer_;
    Timer patience_timer_;  ///< Runs while the sink owes a request.
};

}  // namespace sim
