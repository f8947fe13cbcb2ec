// The cycle model (cycle_model.h) as a QEMU plugin: it follows every instruction that the guest
// executes as it executes it, with no log between, so that a bench of a hundred million
// instructions is modelled in seconds. QEMU must run with -singlestep, one instruction to a block,
// so that the instructions are those that a trace log of the same run holds, each once.
//
// usage: qemu-system-arm ... -singlestep -plugin PLUGIN,table=TABLE,figures=FILE[,addresses=FILE]
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/cortex/host/cycle_model.h"
#include "bench/cortex/host/qemu_plugin.h"

extern "C" {
__attribute__((visibility("default"))) int qemu_plugin_version = 1;
__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id,
                                                               const qemu_info_t* info, int argc,
                                                               char** argv);
}

namespace {

cycles::Image image;
std::unique_ptr<cycles::Meter> meter;
FILE* addresses;  // each executed instruction's, where asked for: the Python model walks them

void on_instruction(unsigned int, void* address) {
    meter->step(reinterpret_cast<uintptr_t>(address));
}

void on_instruction_listed(unsigned int, void* address) {
    std::fprintf(addresses, "%" PRIxPTR "\n", reinterpret_cast<uintptr_t>(address));
    meter->step(reinterpret_cast<uintptr_t>(address));
}

void on_translation(qemu_plugin_id_t, qemu_plugin_tb* block) {
    for (size_t i = 0; i < qemu_plugin_tb_n_insns(block); ++i) {
        qemu_plugin_insn* instruction = qemu_plugin_tb_get_insn(block, i);
        const uintptr_t address = qemu_plugin_insn_vaddr(instruction);
        qemu_plugin_register_vcpu_insn_exec_cb(
            instruction, addresses ? on_instruction_listed : on_instruction, QEMU_PLUGIN_CB_NO_REGS,
            reinterpret_cast<void*>(address));
    }
}

// The value of `name=` among the plugin's arguments, or "".
std::string argument(int argc, char** argv, const char* name) {
    const size_t length = std::strlen(name);
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') {
            return argv[i] + length + 1;
        }
    }
    return "";
}

}  // namespace

int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t*, int argc, char** argv) {
    const std::string table_path = argument(argc, argv, "table");
    const std::string figures_path = argument(argc, argv, "figures");
    FILE* table = std::fopen(table_path.c_str(), "r");
    const bool read = table && image.read(table);
    if (table) std::fclose(table);
    FILE* figures = read ? std::fopen(figures_path.c_str(), "w") : nullptr;
    if (!figures) {
        std::fprintf(stderr, "cycle model: no table in '%s' or no file '%s' for the figures\n",
                     table_path.c_str(), figures_path.c_str());
        return 1;
    }
    const std::string addresses_path = argument(argc, argv, "addresses");
    if (!addresses_path.empty() && !(addresses = std::fopen(addresses_path.c_str(), "w"))) {
        std::fprintf(stderr, "cycle model: cannot write '%s'\n", addresses_path.c_str());
        return 1;
    }
    meter = std::make_unique<cycles::Meter>(image, figures);
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translation);
    return 0;
}
