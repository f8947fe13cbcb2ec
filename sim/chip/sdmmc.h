/// The card controller, and the bus on which it meets its card.
#pragma once

#include "sim/chip/gpio.h"
#include "sim/chip/rcc.h"
#include "targets/k21/chip/sdmmc.h"

namespace sim {

struct SdBusMode {
    uint32_t clock_hz = 0;
    unsigned data_lines = 1;
    bool ddr = false;
};

class SdBusDevice {
public:
    /// One word or four, the most significant first; none when the card stays silent.
    using Response = std::vector<uint32_t>;

    enum class Data { Moved, BadCrc, NotYet };

    virtual Response command(unsigned index, uint32_t argument, const SdBusMode& mode) = 0;
    virtual Data read_block(std::span<uint8_t> block, const SdBusMode& mode) = 0;
    virtual Data write_block(std::span<const uint8_t> block, const SdBusMode& mode) = 0;

protected:
    ~SdBusDevice() = default;
};

/// Data is written by the internal DMA, and read by it or through the FIFO.
class Sdmmc : public RegisterFile<SdmmcRegisters> {
public:
    Sdmmc(Machine& machine, const Rcc& rcc, Gpio& gpio);

    void attach(SdBusDevice& card) { card_ = &card; }

    SdBusMode mode() const;

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    void check_ready_for_command() const;
    void start_command(uint32_t command);
    void finish_command();
    void start_data();
    void move_block();
    void end_data(uint32_t flag);
    uint32_t pop_fifo();
    uint32_t status() const;
    void raise(uint32_t flags);

    uint32_t block_size() const;
    Time block_time() const;

    Machine& machine_;
    const Rcc& rcc_;
    Gpio& gpio_;
    SdBusDevice* card_ = nullptr;
    Timer command_timer_;
    Timer block_timer_;

    uint32_t flags_ = 0;
    uint32_t command_ = 0;
    bool data_active_ = false;
    uint32_t moved_ = 0;  ///< Bytes of this transfer.
    Time data_deadline_{};
    std::deque<uint32_t> fifo_;
};

}  // namespace sim
