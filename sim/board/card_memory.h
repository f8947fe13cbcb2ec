#pragma once

#include <deque>

#include "sim/machine.h"

namespace sim {

/// The flash inside the card: `emmc.img` in the state folder, and before it a buffer of blocks that
/// wait to be programmed. A loss of power empties that buffer.
///
/// A missing file starts as the factory's image.
class CardMemory {
public:
    static constexpr size_t kBlockSize = 512;

    explicit CardMemory(Machine& machine);
    ~CardMemory();

    uint32_t block_count();

    void read(uint32_t number, std::span<uint8_t> block);
    void program(uint32_t number, std::span<const uint8_t> block);
    bool busy() const { return !waiting_.empty(); }

    /// Programs every waiting block at once.
    void finish();

    /// Blocks that have reached the file since the simulator started.
    uint64_t blocks_written() const { return blocks_written_; }

    /// Cuts the machine's power, once, as soon as `count` more blocks have been written. 0 disarms.
    void cut_power_after(uint64_t count) { blocks_until_cut_ = count; }
    uint64_t blocks_until_cut() const { return blocks_until_cut_; }

private:
    struct Pending {
        uint32_t number;
        std::array<uint8_t, kBlockSize> bytes;
    };

    int file();
    void write_oldest();
    void on_programmed();
    void lose_buffer();

    Machine& machine_;
    Timer timer_;
    int file_ = -1;
    uint32_t block_count_ = 0;
    std::deque<Pending> waiting_;
    uint64_t blocks_written_ = 0;
    uint64_t blocks_until_cut_ = 0;
};

}  // namespace sim
