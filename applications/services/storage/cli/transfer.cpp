// The sub-commands that carry a file's bytes over the shell.
#include <algorithm>
#include <cinttypes>
#include <vector>

#include "applications/services/storage/cli/subcommands.h"
#include "lib/cli/ansi.h"
#include "lib/toolbox/strint.h"

namespace storage_cli {
namespace {

constexpr size_t kChunkSize = 1024;
constexpr size_t kTypedBufferSize = 512;

/// An open file that prints its failures.
class ReportingFile {
public:
    ReportingFile(const Call& call, FS_AccessMode access, FS_OpenMode mode)
        : file_(call.storage), sound_(storage_file_open(file_, call.path, access, mode)) {
        report(storage_file_get_error(file_));
    }

    /// A writer's last bytes reach the card only now.
    ~ReportingFile() {
        if (sound_ && !storage_file_close(file_)) report(storage_file_get_error(file_));
    }

    /// Until something has failed.
    explicit operator bool() const { return sound_; }

    uint64_t size() const { return storage_file_size(file_); }

    void write(const char* data, size_t size) {
        if (sound_ && size > 0 && storage_file_write(file_, data, size) != size) fail();
    }

    /// Prints the next `count` bytes, which the file has, each chunk as soon as it is read: a file
    /// without line breaks would otherwise wait whole in the unfinished line.
    void print(uint64_t count) {
        std::vector<char> chunk(kChunkSize);
        while (count > 0) {
            const size_t size =
                storage_file_read(file_, chunk.data(), std::min<uint64_t>(count, kChunkSize));
            daxo_thread_stdout_write(chunk.data(), size);
            daxo_thread_stdout_flush();
            if (size == 0 || storage_file_get_error(file_) != FSE_OK) return fail();
            count -= size;
        }
    }

private:
    void fail() {
        const FS_Error error = storage_file_get_error(file_);
        report(error == FSE_OK ? FSE_INTERNAL : error);
        sound_ = false;
    }

    OwnedFile file_;
    bool sound_;
};

std::optional<uint32_t> read_count(const Call& call) {
    uint32_t count = 0;
    if (strint_to_uint32(daxo_string_get_cstr(call.args), nullptr, &count, 10) ==
        StrintParseNoError) {
        return count;
    }
    print_usage();
    return {};
}

}  // namespace

void read(const Call& call) {
    ReportingFile file(call, FSAM_READ, FSOM_OPEN_EXISTING);
    if (!file) return;
    printf("Size: %" PRIu32 "\r\n", static_cast<uint32_t>(file.size()));
    file.print(file.size());
    printf("\r\n");
}

void read_chunks(const Call& call) {
    const auto block_size = read_count(call);
    if (!block_size) return;
    ReportingFile file(call, FSAM_READ, FSOM_OPEN_EXISTING);
    if (!file) return;

    uint64_t left = file.size();
    printf("Size: %" PRIu64 "\r\n", left);
    while (file && *block_size > 0 && left > 0) {
        printf("\r\nReady?\r\n");
        if (!cli_read_char(call.pipe)) break;
        const uint64_t block = std::min<uint64_t>(left, *block_size);
        file.print(block);
        left -= block;
    }
    printf("\r\n");
}

void write(const Call& call) {
    ReportingFile file(call, FSAM_WRITE, FSOM_OPEN_APPEND);
    if (!file) return;
    printf("Just write your text data. New line by Ctrl+Enter, exit by Ctrl+C.\r\n");

    std::vector<char> pending;
    pending.reserve(kTypedBufferSize);
    while (file) {
        const auto c = cli_read_char(call.pipe);
        if (c == CliKeyETX) file.write(pending.data(), pending.size());
        if (!c || c == CliKeyETX) break;

        putchar(*c);
        fflush(stdout);
        pending.push_back(*c);
        if (pending.size() < kTypedBufferSize) continue;
        file.write(pending.data(), pending.size());
        pending.clear();
    }
    printf("\r\n");
}

void write_chunk(const Call& call) {
    const auto count = read_count(call);
    if (!count) return;
    ReportingFile file(call, FSAM_WRITE, FSOM_OPEN_APPEND);
    if (!file) return;
    printf("Ready\r\n");

    // After a failed write the rest is still taken, or the shell would run it as commands.
    std::vector<char> chunk(kChunkSize);
    for (size_t left = *count; left > 0;) {
        const size_t size = std::min(left, kChunkSize);
        if (pipe_receive(call.pipe, chunk.data(), size) != size) return;
        file.write(chunk.data(), size);
        left -= size;
    }
}

}  // namespace storage_cli
