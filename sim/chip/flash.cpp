/*
 * Models the flash controller's locks, option bytes and OTP programming, and keeps the results in
 * the state folder. The firmware opens the locks with key pairs, then sets the programming bit and
 * writes OTP words, which gather in `quad_word_` until four of them are programmed together.
 * Mistakes in locking end in `fail`, while programming mistakes set error flags in the status
 * register for the firmware to read. Work takes effect at once, and only the busy flag lasts for
 * the time that it would take.
 */
#include "sim/chip/flash.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "sim/chip/factory.h"
#include "sim/chip/memory.h"
#include "sim/fail.h"
#include "targets/k21/chip/memory_map.h"

namespace sim {
namespace {

constexpr char kOtpFile[] = "otp.bin";
constexpr char kOptionsFile[] = "option_bytes.bin";

constexpr uint32_t kStatus = offsetof(FlashRegisters, NSSR);
constexpr uint32_t kControl = offsetof(FlashRegisters, NSCR);
constexpr uint32_t kOptions = offsetof(FlashRegisters, OPTR);
constexpr uint32_t kLocks = FLASH_NSCR_LOCK | FLASH_NSCR_OPTLOCK;

constexpr Time kQuadWordTime = 120us;
constexpr Time kOptionsTime = 20ms;

// A view of the word itself, so loading through it changes the word. The file has the host's byte
// order.
std::span<uint8_t> bytes_of(uint32_t& word) {
    return {reinterpret_cast<uint8_t*>(&word), sizeof(word)};
}

}  // namespace

Flash::Flash(Machine& machine)
    : RegisterFile(machine.bus, "FLASH", FLASH), machine_(machine), otp_area_(machine.bus, *this) {
    // An identity is made up only if none could be loaded, and saved at once so that the next
    // start finds the same one.
    if (!machine.state.load(kOtpFile, memory::otp())) {
        program_factory_identity(memory::otp(), machine.options.paused);
        machine.state.save(kOtpFile, memory::otp());
    }
    // Without the file they are as the firmware's first start, in the factory, has left them.
    machine.state.load(kOptionsFile, bytes_of(options_));
}

uint32_t Flash::wait_states() const {
    return FLASH_ACR_LATENCY.of(peek(offsetof(FlashRegisters, ACR)));
}

uint32_t Flash::read(uint32_t offset, unsigned) {
    if (offset != kStatus) return word(offset);
    // The busy and waiting flags are derived at each read and never stored, so clearing status
    // bits cannot affect them.
    return word(kStatus) | (machine_.clock.now() < busy_until_ ? FLASH_NSSR_BSY : 0) |
           (quad_word_.empty() ? 0 : FLASH_NSSR_WDW);
}

void Flash::write(uint32_t offset, uint32_t value, unsigned) {
    switch (offset) {
    case offsetof(FlashRegisters, ACR): word(offset) = value; break;
    case offsetof(FlashRegisters, NSKEYR):
        take_key(value, FLASH_KEY1, FLASH_KEY2, FLASH_NSCR_LOCK);
        break;
    case offsetof(FlashRegisters, OPTKEYR):
        // The two locks open in order: first the flash, then the option bytes.
        if (word(kControl) & FLASH_NSCR_LOCK) fail(name(), "option key while the flash is locked");
        take_key(value, FLASH_OPTKEY1, FLASH_OPTKEY2, FLASH_NSCR_OPTLOCK);
        break;
    // Writing a one clears a flag; zeros leave theirs as they are.
    case kStatus: word(offset) &= ~value; break;
    case kControl: write_control(value); break;
    case kOptions:
        if (word(kControl) & FLASH_NSCR_OPTLOCK) fail(name(), "the option bytes are locked");
        // Changes just the register. The value reaches `options_` and the file with OPTSTRT, and
        // is lost if a reset comes first.
        word(offset) = value;
        break;
    default: unknown_register(offset);
    }
}

void Flash::reset() {
    RegisterFile::reset();
    // The base class has just reset the registers, so the locks and the programmed options must be
    // put in afterwards.
    word(kControl) = kLocks;
    word(kOptions) = options_;
    last_key_ = 0;
    quad_word_.clear();
    busy_until_ = {};
}

// Remembers the last key, so that `first` followed by `second` opens the lock. Any other value
// fails, and so does a key for a lock that is already open.
void Flash::take_key(uint32_t value, uint32_t first, uint32_t second, uint32_t lock) {
    const bool expects_second = std::exchange(last_key_, value) == first;
    if (!(word(kControl) & lock) || value != (expects_second ? second : first)) {
        fail(name(), "wrong key sequence");
    }
    if (expects_second) word(kControl) &= ~lock;
}

void Flash::write_control(uint32_t value) {
    constexpr uint32_t kOptionCommands = FLASH_NSCR_OPTSTRT | FLASH_NSCR_OBL_LAUNCH;
    uint32_t& control = word(kControl);
    // Under the lock, writing back the present value is the one write let through.
    if ((control & FLASH_NSCR_LOCK) && value != control) fail(name(), "the flash is locked");
    if ((control & FLASH_NSCR_OPTLOCK) && (value & kOptionCommands)) {
        fail(name(), "the option bytes are locked");
    }

    // A write can close locks but not open them. Setting LOCK closes both; without it, locks
    // already closed stay so, and writing PG alone while OPTLOCK is set leaves PG and OPTLOCK. The
    // command bits are not kept.
    control = (value & ~kOptionCommands) | (value & FLASH_NSCR_LOCK ? kLocks : control & kLocks);
    if (value & FLASH_NSCR_OPTSTRT) {
        options_ = word(kOptions);
        machine_.state.save(kOptionsFile, bytes_of(options_));
        busy_until_ = machine_.clock.now() + kOptionsTime;
    }
    // Comes after OPTSTRT, so one write with both bits saves the options before the reset loads
    // them.
    if (value & FLASH_NSCR_OBL_LAUNCH) machine_.reset();
}

// Takes one word of a quad word. Any error discards the words gathered so far, and the firmware
// must begin again with the first.
void Flash::take_otp_word(uint32_t offset, uint32_t value, unsigned width) {
    if (!(word(kControl) & FLASH_NSCR_PG)) {
        word(kStatus) |= FLASH_NSSR_PGSERR;
    } else if (width != sizeof(value)) {
        // Words must arrive in ascending order: with one gathered, the next has to lie 4 bytes
        // into its quad word.
        word(kStatus) |= FLASH_NSSR_SIZERR;
    } else if (offset % FLASH_QUAD_WORD_SIZE != quad_word_.size() * sizeof(value)) {
        word(kStatus) |= FLASH_NSSR_PGAERR;
    } else {
        quad_word_.push_back(value);
        if (quad_word_.size() * sizeof(value) < FLASH_QUAD_WORD_SIZE) return;
        // Rounds down to the start: a last word at offset 28 programs from offset 16.
        program_quad_word(offset - offset % FLASH_QUAD_WORD_SIZE);
    }
    quad_word_.clear();
}

void Flash::program_quad_word(uint32_t offset) {
    const std::span target = memory::otp().subspan(offset, FLASH_QUAD_WORD_SIZE);
    // The target must be wholly erased; otherwise it stays untouched, even if the new data are the
    // same.
    if (!std::ranges::all_of(target, [](uint8_t byte) { return byte == 0xFF; })) {
        word(kStatus) |= FLASH_NSSR_PROGERR;
        return;
    }
    memcpy(target.data(), quad_word_.data(), target.size());
    machine_.state.save(kOtpFile, memory::otp());
    word(kStatus) |= FLASH_NSSR_EOP;
    busy_until_ = machine_.clock.now() + kQuadWordTime;
}

Flash::OtpArea::OtpArea(Bus& bus, Flash& flash)
    : Peripheral(bus, "OTP", OTP_BASE, OTP_SIZE), flash_(flash) {}

uint32_t Flash::OtpArea::read(uint32_t offset, unsigned width) {
    uint32_t value = 0;
    memcpy(&value, &memory::otp()[offset], width);
    return value;
}

void Flash::OtpArea::write(uint32_t offset, uint32_t value, unsigned width) {
    flash_.take_otp_word(offset, value, width);
}

}  // namespace sim
