/*
 * Gives a case a scratch folder and a shell that works inside it. Files written with write() are
 * there for the commands of run(), and the destructor removes the whole tree.
 */
#include "tests/unit/harness/host_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

namespace test {

namespace fs = std::filesystem;

HostFolder::HostFolder() {
    // mkdtemp() replaces the X's in place, so it needs a writable string.
    std::string pattern = fs::temp_directory_path() / "zelpora-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    path_ = pattern;
}

HostFolder::~HostFolder() {
    fs::remove_all(path_);
}

void HostFolder::write(const std::string& name, std::string_view content) const {
    fs::create_directories((path_ / name).parent_path());
    // The temporary stream closes at the end of the statement, so a following run() sees the whole
    // file.
    std::ofstream(path_ / name, std::ios::binary) << content;
}

std::string HostFolder::run(const std::string& command) const {
    const fs::path tools = fs::read_symlink("/proc/self/exe").parent_path() / "bin";
    // `set -e` makes a failure in the middle of a command list count, not just that of its last
    // command. The folder beside the test program comes first on the path, ahead of the host's own
    // tools.
    const std::string script = "set -e; export LC_ALL=C PATH='" + tools.string() +
                               "':\"$PATH\":/usr/sbin; cd '" + path_.string() + "'; " + command;
    FILE* pipe = popen(script.c_str(), "r");
    if (!pipe) abort();
    std::string output;
    char chunk[4096];
    while (const size_t count = fread(chunk, 1, sizeof(chunk), pipe)) output.append(chunk, count);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

std::string random_bytes(size_t size, unsigned seed) {
    std::mt19937 generator{seed};
    std::string bytes(size, '\0');
    // The standard fixes this generator's sequence, so a seed gives the same bytes with any
    // library. Each byte is the low eight bits of one draw.
    for (char& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

}  // namespace test
