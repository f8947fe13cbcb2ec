// The cycle model of bench/cortex/cycles.py, step for step: the same timings, the same fetch path
// and the same meter windows, so that it gives the very same cycles. Two programs walk it: the QEMU
// plugin that the benches run under (cycles_plugin.cpp), and a reader of a list of addresses
// (cycles.cpp), which the model's tests feed lists worked out by hand.
//
// The image comes as the table that cycles.py writes: a first line "START START_END STOP REPORT
// LINE_BYTES CACHE_LINES WAIT_STATES" (the meter's start function, the address after it, the
// meter's stop and the report, then the instruction cache's and the flash's shape), then one
// line an instruction "ADDRESS CYCLES LOADS_LOW LOADS_HIGH READS_LOW READS_HIGH FLAGS", all in hex,
// the registers as bits of a 128-bit set and FLAGS 1 for a branch, 2 for one through a register.
// For each figure that the bench reports, the meter writes a line "figure" with its stretches
// since the figure before, each as cycles and instructions.
#pragma once

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace cycles {

struct Registers {
    uint64_t low = 0;
    uint64_t high = 0;
    bool meets(const Registers& other) const {
        return (low & other.low) != 0 || (high & other.high) != 0;
    }
};

struct Instruction {
    uint32_t cycles = 0;  // 0: no instruction of the image's disassembly at this address
    Registers loads_into;
    Registers reads;
    bool branches = false;
    bool indirect = false;
};

// The image's instructions by their halfword, from its lowest to its highest.
class Image {
public:
    bool read(FILE* table) {
        if (std::fscanf(table, "%" SCNx64 " %" SCNx64 " %" SCNx64 " %" SCNx64 " %x %x %x", &start,
                        &start_end, &stop, &report, &line_bytes, &cache_lines, &wait_states) != 7 ||
            line_bytes == 0 || cache_lines == 0) {
            return false;
        }
        std::vector<std::pair<uint64_t, Instruction>> rows;
        uint64_t address = 0;
        unsigned flags = 0;
        Instruction row;
        while (std::fscanf(table,
                           "%" SCNx64 " %x %" SCNx64 " %" SCNx64 " %" SCNx64 " %" SCNx64 " %x",
                           &address, &row.cycles, &row.loads_into.low, &row.loads_into.high,
                           &row.reads.low, &row.reads.high, &flags) == 7) {
            row.branches = flags & 1;
            row.indirect = flags & 2;
            rows.emplace_back(address, row);
        }
        if (rows.empty()) return false;
        auto [lowest, highest] = std::minmax_element(
            rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
        base_ = lowest->first;
        instructions_.resize((highest->first - base_) / 2 + 1);
        for (auto& [at, instruction] : rows) instructions_[(at - base_) / 2] = instruction;
        return true;
    }

    const Instruction* at(uint64_t address) const {
        if (address < base_ || address & 1) return nullptr;
        const uint64_t index = (address - base_) / 2;
        if (index >= instructions_.size() || instructions_[index].cycles == 0) return nullptr;
        return &instructions_[index];
    }

    uint64_t start = 0, start_end = 0, stop = 0, report = 0;
    unsigned line_bytes = 0, cache_lines = 0, wait_states = 0;

private:
    uint64_t base_ = 0;
    std::vector<Instruction> instructions_;
};

// The pipeline's and the fetch path's state along one trace, step for step as cycles.py's Core.
class Core {
public:
    explicit Core(const Image& image) : image_(image), tags_(image.cache_lines, -1) {}

    uint64_t step(uint64_t address) {
        const Instruction* instruction = image_.at(address);
        uint64_t cycles = instruction ? instruction->cycles : 1;
        if (has_previous_) {
            const Instruction* before = image_.at(previous_);
            if (before && instruction && before->loads_into.meets(instruction->reads)) cycles += 1;
            if (before && before->branches && address != previous_ + 4 &&
                address != previous_ + 2) {
                cycles += before->indirect ? 3 : 2;
            }
        }
        const int64_t line = static_cast<int64_t>(address / image_.line_bytes);
        if (line != previous_line_) {
            int64_t& tag = tags_[static_cast<uint64_t>(line) % image_.cache_lines];
            if (tag != line) {
                tag = line;
                const uint64_t hidden = line == previous_line_ + 1 ? line_cycles_ : 0;
                const uint64_t fill = image_.wait_states + 1;
                cycles += hidden < fill ? fill - hidden : 0;
            }
            previous_line_ = line;
            line_cycles_ = 0;
        }
        line_cycles_ += cycles;
        previous_ = address;
        has_previous_ = true;
        return cycles;
    }

private:
    const Image& image_;
    std::vector<int64_t> tags_;
    bool has_previous_ = false;
    uint64_t previous_ = 0;
    int64_t previous_line_ = -1;
    uint64_t line_cycles_ = 0;
};

struct Stretch {
    uint64_t cycles = 0;
    uint64_t instructions = 0;
};

// Follows the meter over the trace as cycles.py's `model` does.
class Meter {
public:
    Meter(const Image& image, FILE* figures) : image_(image), core_(image), figures_(figures) {}

    void step(uint64_t address) {
        address &= ~uint64_t{1};
        const uint64_t cycles = core_.step(address);
        if (address >= image_.start && address < image_.start_end) {
            inside_start_ = true;
            return;
        }
        if (inside_start_) {
            inside_start_ = false;
            metering_ = true;
            stretches_.emplace_back();
        }
        if (address == image_.stop) {
            metering_ = false;
        } else if (address == image_.report) {
            print();
            stretches_.clear();
        }
        if (metering_) {
            stretches_.back().cycles += cycles;
            stretches_.back().instructions += 1;
        }
    }

private:
    void print() const {
        std::string line = "figure";
        for (const Stretch& stretch : stretches_) {
            line +=
                " " + std::to_string(stretch.cycles) + " " + std::to_string(stretch.instructions);
        }
        line += '\n';
        std::fputs(line.c_str(), figures_);
        std::fflush(figures_);
    }

    const Image& image_;
    Core core_;
    FILE* figures_;
    bool metering_ = false;
    bool inside_start_ = false;
    std::vector<Stretch> stretches_;
};

}  // namespace cycles
