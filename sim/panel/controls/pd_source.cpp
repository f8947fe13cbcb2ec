// What is at the other end of the USB cable. To exchange it, unplug `usb` first.
//
//   "pd_source": {"type_c_ma": 3000, "cc_line": 2, "offers": [{"mv": 5000, "ma": 3000},
//                 {"min_mv": 3300, "mv": 11000, "ma": 2000}]}
//
// An offer with `min_mv` is programmable, and a source without offers has no Power Delivery.
#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

constexpr unsigned kMostOffers = 7;
constexpr unsigned kHighestMv = 21'000;
constexpr unsigned kHighestMa = 5000;

// Absent members read as 0, and that decides the kind of offer: `{"mv": 5000, "ma": 3000}` has no
// `min_mv` and becomes `fixed_offer(5000, 3000)`, while `min_mv` 3300 with `mv` 11000 and `ma`
// 2000 becomes `pps_offer(3300, 11000, 2000)`.
uint32_t parse_offer(const Json::Value& offer) {
    const unsigned min_mv = offer["min_mv"].asUInt();
    const unsigned mv = offer["mv"].asUInt();
    const unsigned ma = offer["ma"].asUInt();
    // `mv` is required, as its absence reads as 0. An `ma` of 0 passes, and so does a `min_mv`
    // equal to `mv`.
    if (mv == 0 || mv > kHighestMv || min_mv > mv || ma > kHighestMa) {
        throw BadRequest("no source makes such an offer");
    }
    return min_mv ? PdSource::pps_offer(min_mv, mv, ma) : PdSource::fixed_offer(mv, ma);
}

// Builds a complete setup from a fresh `Setup`. A member left out takes the default there, not the
// value that the source has now, so a request cannot change one member and keep the others. It
// throws before `set_up` is called, so a refused request leaves the source alone.
PdSource::Setup parse_setup(const Json::Value& source) {
    PdSource::Setup setup;
    for (const Json::Value& offer : source["offers"]) setup.offers.push_back(parse_offer(offer));
    setup.type_c_ma = source.get("type_c_ma", setup.type_c_ma).asUInt();
    setup.cc_line = source.get("cc_line", setup.cc_line).asUInt();
    if (setup.offers.size() > kMostOffers) throw BadRequest("too many offers");
    if (setup.cc_line != 1 && setup.cc_line != 2) throw BadRequest("cc_line is 1 or 2");
    return setup;
}

Json::Value describe(const PdSource::Setup& setup) {
    Json::Value source;
    source["type_c_ma"] = setup.type_c_ma;
    source["cc_line"] = setup.cc_line;
    source["offers"] = Json::arrayValue;
    for (const uint32_t object : setup.offers) {
        // Offers are stored packed in 32 bits. Those that `read_offer` cannot unpack are left out
        // of the list.
        const auto offer = PdSource::read_offer(object);
        if (!offer) continue;
        Json::Value& entry = source["offers"].append(Json::objectValue);
        // Written for programmable offers only, because `parse_offer` takes any `min_mv` other
        // than 0 as the mark of one. What is read here can thus be sent back.
        if (offer->is_pps) entry["min_mv"] = offer->min_mv;
        entry["mv"] = offer->max_mv;
        entry["ma"] = offer->ma;
    }
    return source;
}

const Controls controls{[](Panel& panel, Device& device) {
    PdSource& source = device.board.pd_source;
    panel.property(
        "pd_source", [&] { return describe(source.setup()); },
        [&](const Json::Value& setup) { source.set_up(parse_setup(setup)); });
    panel.property("pd_contract", [&] {
        Json::Value contract;
        // A voltage of 0 stands for no contract, and the property is then null instead of an
        // object.
        if (source.contract().mv == 0) return contract;
        contract["mv"] = source.contract().mv;
        contract["ma"] = source.contract().ma;
        contract["pps"] = source.contract().is_pps;
        return contract;
    });
    panel.on("POST /pd/hard-reset", [&](const HttpRequest&) {
        source.hard_reset();
        return json_response();
    });
}};

}  // namespace
}  // namespace sim
