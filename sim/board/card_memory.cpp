/*
 * Keeps the card's blocks in an image file and delays writes by simulated programming time. Blocks
 * queue up in program(), and the timer writes them one by one, oldest first. A power loss drops
 * the queue, whereas saving writes it out at once.
 */
#include "sim/board/card_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "sim/board/factory_image.h"
#include "sim/fail.h"

namespace sim {
namespace {

constexpr char kImageName[] = "emmc.img";

constexpr Time kFirstBlockTime = 100us;
constexpr Time kNextBlockTime = 10us;

[[noreturn]] void refuse_image() {
    refuse("%s: %s", kImageName, strerror(errno));
}

off_t offset_of(uint32_t number) {
    return off_t{number} * CardMemory::kBlockSize;
}

}  // namespace

CardMemory::CardMemory(Machine& machine)
    : machine_(machine), timer_(machine.clock, [this] { on_programmed(); }) {
    install_factory_image(machine.state.path(kImageName));
    machine.power_lost.listen([this] { lose_buffer(); });
    machine.saving.listen([this] { finish(); });
}

CardMemory::~CardMemory() {
    if (file_ >= 0) close(file_);
}

int CardMemory::file() {
    if (file_ >= 0) return file_;
    file_ = open(machine_.state.path(kImageName).c_str(), O_RDWR | O_CLOEXEC);
    if (file_ < 0) refuse_image();
    // The size is known only once the image is open, which is why block_count() calls file()
    // first.
    block_count_ = lseek(file_, 0, SEEK_END) / kBlockSize;
    return file_;
}

uint32_t CardMemory::block_count() {
    file();
    return block_count_;
}

void CardMemory::read(uint32_t number, std::span<uint8_t> block) {
    if (pread(file(), block.data(), kBlockSize, offset_of(number)) != kBlockSize) refuse_image();
}

void CardMemory::program(uint32_t number, std::span<const uint8_t> block) {
    // Must come before the block is queued, as the queue then counts as busy. Three blocks
    // programmed together reach the image after 100, 110 and 120 us.
    if (!busy()) timer_.start(kFirstBlockTime);
    std::ranges::copy(block, waiting_.emplace_back(Pending{number, {}}).bytes.begin());
}

void CardMemory::finish() {
    while (busy()) write_oldest();
    timer_.stop();
}

void CardMemory::write_oldest() {
    const Pending& oldest = waiting_.front();
    if (pwrite(file(), oldest.bytes.data(), kBlockSize, offset_of(oldest.number)) != kBlockSize) {
        refuse_image();
    }
    // Ends the life of `oldest`, so it has to follow the write.
    waiting_.pop_front();
    ++blocks_written_;
}

void CardMemory::on_programmed() {
    write_oldest();
    if (busy()) timer_.start(kNextBlockTime);
    // A count of 0 means no planned cut. When it runs out, this block is in the image and those
    // behind it are lost.
    if (blocks_until_cut_ > 0 && --blocks_until_cut_ == 0) {
        lose_buffer();
        machine_.cut_power();
    }
}

void CardMemory::lose_buffer() {
    waiting_.clear();
    timer_.stop();
}

}  // namespace sim
