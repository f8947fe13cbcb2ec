#include "lib/toolbox/file_stream.h"

#include <algorithm>

#include "lib/daxo/daxo.h"

namespace {

constexpr char kScratchFolder[] = "/ext";
constexpr char kScratchPrefix[] = ".scratch";
constexpr char kScratchExtension[] = ".pad";
constexpr uint8_t kScratchNameLength = 255;

class FileStream final : public Stream {
public:
    explicit FileStream(Storage* storage) : storage_(storage), file_(storage) {}

    File* file() { return file_; }

    bool is_file_stream() const override { return true; }
    bool eof() override { return storage_file_eof(file()); }
    size_t tell() override { return static_cast<size_t>(storage_file_tell(file())); }
    size_t size() override { return static_cast<size_t>(storage_file_size(file())); }

    void clean() override {
        if (move_to(0)) storage_file_truncate(file());
    }

    size_t write(std::span<const uint8_t> data) override {
        return storage_file_write(file(), data.data(), data.size());
    }

    size_t read(std::span<uint8_t> data) override {
        return storage_file_read(file(), data.data(), data.size());
    }

    bool seek(int32_t offset, StreamOffset offset_type) override {
        const auto end = static_cast<int64_t>(size());
        int64_t target = -1;
        switch (offset_type) {
        case StreamOffsetFromStart: target = offset; break;
        case StreamOffsetFromEnd: target = end + offset; break;
        case StreamOffsetFromCurrent: target = static_cast<int64_t>(tell()) + offset; break;
        }
        const int64_t reachable = std::clamp<int64_t>(target, 0, end);
        return move_to(static_cast<size_t>(reachable)) && reachable == target;
    }

    bool delete_and_insert(size_t delete_size, StreamWriteCB write_callback,
                           const void* ctx) override {
        const daxo::String name;
        storage_get_next_filename(storage_, kScratchFolder, kScratchPrefix, kScratchExtension, name,
                                  kScratchNameLength);
        const daxo::String scratch_path{
            daxo_string_alloc_printf("%s/%s%s", kScratchFolder, name.c_str(), kScratchExtension)};
        const char* path = scratch_path.c_str();

        FileStream scratch{storage_};
        // When the name was taken in the meantime, that file is not ours to remove.
        if (!storage_file_open(scratch.file(), path, FSAM_READ_WRITE, FSOM_CREATE_NEW)) {
            return false;
        }
        const bool done = rewrite_through(scratch, delete_size, write_callback, ctx);
        storage_file_close(scratch.file());
        storage_common_remove(storage_, path);
        return done;
    }

private:
    bool move_to(size_t position) {
        return storage_file_seek(file(), static_cast<uint32_t>(position), true);
    }

    bool rewrite_through(FileStream& scratch, size_t delete_size, StreamWriteCB write_callback,
                         const void* ctx) {
        const size_t head = tell();
        const size_t after_head = size() - head;
        const size_t deleted = std::min(delete_size, after_head);
        const size_t tail = after_head - deleted;

        if (!move_to(0) || stream_copy(this, &scratch, head) != head) return false;
        if (write_callback && !write_callback(&scratch, ctx)) return false;
        const size_t new_position = scratch.tell();
        if (!move_to(head + deleted) || stream_copy(this, &scratch, tail) != tail) return false;

        const size_t new_size = new_position + tail;
        return move_to(0) && scratch.move_to(0) &&
               stream_copy(&scratch, this, new_size) == new_size && storage_file_truncate(file()) &&
               move_to(new_position);
    }

    Storage* storage_;
    OwnedFile file_;
};

File* file_of(Stream* stream) {
    daxo_check(stream && stream->is_file_stream());
    return static_cast<FileStream*>(stream)->file();
}

}  // namespace

Stream* file_stream_alloc(Storage* storage) {
    daxo_check(storage);
    return new FileStream(storage);
}

bool file_stream_open(Stream* stream, const char* path, FS_AccessMode access_mode,
                      FS_OpenMode open_mode) {
    return storage_file_open(file_of(stream), path, access_mode, open_mode);
}

bool file_stream_close(Stream* stream) {
    return storage_file_close(file_of(stream));
}

FS_Error file_stream_get_error(Stream* stream) {
    return storage_file_get_error(file_of(stream));
}
