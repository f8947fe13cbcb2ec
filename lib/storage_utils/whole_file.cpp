#include "lib/storage_utils/whole_file.h"

#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "WholeFile";
constexpr char kCopySuffix[] = ".new";
constexpr uint32_t kHolderPollMs = 10;

std::string copy_of(const char* path) {
    return std::string(path) + kCopySuffix;
}

bool open_for_writing(File* file, const char* path, FS_AccessMode access_mode,
                      FS_OpenMode open_mode, uint32_t patience_ms) {
    // The file's holder may be the web server, which in turn may be waiting for this very write.
    for (uint32_t waited_ms = 0;; waited_ms += kHolderPollMs) {
        if (storage_file_open(file, path, access_mode, open_mode | FSOM_NONBLOCKING)) return true;
        const bool is_held = storage_file_get_error(file) == FSE_ALREADY_OPEN;
        if (!is_held || waited_ms >= patience_ms) return false;
        daxo_delay_ms(kHolderPollMs);
    }
}

struct Text {
    WholeFileStatus status;
    std::string text;
};

Text read_text(Storage* storage, const char* path, size_t size_limit, FS_AccessMode access_mode,
               FS_OpenMode open_mode) {
    const OwnedFile file{storage};
    // A mere reader waits without limit: giving up would have it replace a good file by defaults.
    const bool is_open =
        access_mode & FSAM_WRITE
            ? open_for_writing(file, path, access_mode, open_mode, kWholeFileHolderPatienceMs)
            : storage_file_open(file, path, access_mode, open_mode);
    if (!is_open) return {WholeFileStatus::CannotOpen};

    const uint64_t size = storage_file_size(file);
    if (size == 0) return {WholeFileStatus::Empty};
    if (size > size_limit) return {WholeFileStatus::TooLarge};
    std::string text(static_cast<size_t>(size), '\0');
    if (storage_file_read(file, text.data(), text.size()) != text.size()) {
        return {WholeFileStatus::TransferFailed};
    }
    return {WholeFileStatus::Ok, std::move(text)};
}

enum class Over {
    /// Emptied first: until it is closed, a cut leaves it empty, never a mix of old and new.
    Nothing,
    /// Cheaper, since the content keeps its clusters, but a cut can leave a mix that reads well.
    OldContent,
};

WholeFileStatus write_text(Storage* storage, const char* path, std::string_view text, Over over,
                           uint32_t holder_patience_ms) {
    const OwnedFile file{storage};
    const FS_OpenMode mode = over == Over::Nothing ? FSOM_CREATE_ALWAYS : FSOM_OPEN_ALWAYS;
    if (!open_for_writing(file, path, FSAM_WRITE, mode, holder_patience_ms)) {
        return WholeFileStatus::CannotOpen;
    }
    const bool is_written = storage_file_write(file, text.data(), text.size()) == text.size() &&
                            (over == Over::Nothing || storage_file_truncate(file)) &&
                            storage_file_close(file);
    return is_written ? WholeFileStatus::Ok : WholeFileStatus::TransferFailed;
}

/// Whether a read that finds the file thus takes the copy instead: a file emptied, or cut short in
/// the middle of `text`, fails every check. Any other content is the old one, which still stands.
bool is_torn_by(const Text& found, std::string_view text) {
    return found.status == WholeFileStatus::Empty ||
           (found.status == WholeFileStatus::Ok && text.starts_with(found.text));
}

/// After the file's write failed, with `failure`: Ok when a read will find `text` all the same,
/// through the file or the copy that was closed with it. A card that fails to read the file back
/// leaves that unknown, and the failure stands.
WholeFileStatus outcome_of_failed_write(Storage* storage, const char* path, std::string_view text,
                                        bool has_copy, WholeFileStatus failure) {
    // One byte more than `text` tells an old content that is longer from a torn one. A file that
    // another holds was never opened for the write, and is not waited for.
    const Text found =
        read_text(storage, path, text.size() + 1, FSAM_READ, FSOM_OPEN_EXISTING | FSOM_NONBLOCKING);
    if (found.status == WholeFileStatus::Ok && found.text == text) {
        DAXO_LOG_W(kTag, "Writing \"%s\" failed, but it holds what was written", path);
        return WholeFileStatus::Ok;
    }
    const bool was_read = found.status == WholeFileStatus::Ok ||
                          found.status == WholeFileStatus::Empty ||
                          found.status == WholeFileStatus::TooLarge;
    if (!was_read) return failure;
    // Without a copy, a torn file reads as none, as there was none before.
    if (!has_copy || !is_torn_by(found, text)) return failure;

    DAXO_LOG_W(kTag, "\"%s\" is torn, and its copy holds what was written", path);
    write_text(storage, path, text, Over::Nothing, kWholeFileHolderPatienceMs);
    return WholeFileStatus::Ok;
}

}  // namespace

WholeFileStatus whole_file_write(Storage* storage, const char* path, std::string_view text,
                                 uint32_t holder_patience_ms) {
    daxo_check(storage && path && !text.empty());
    // Without a file there is no old content to keep: a torn first write reads as none.
    const bool has_copy = storage_file_exists(storage, path);
    if (has_copy) {
        // The copy is read only while the file is torn, which can be only after the copy was
        // closed; so a mix in the copy does no harm, and the copy stays for the next write. Until
        // then the file is untouched, so a failure here leaves the old content standing.
        const std::string copy = copy_of(path);
        const WholeFileStatus status =
            write_text(storage, copy.c_str(), text, Over::OldContent, holder_patience_ms);
        if (status != WholeFileStatus::Ok) return status;
    }
    const WholeFileStatus status =
        write_text(storage, path, text, Over::Nothing, holder_patience_ms);
    // Even an open that failed may have emptied the file. A failure may leave the new content to
    // be read, and then the caller must not be told that the old one stands.
    if (status == WholeFileStatus::Ok) return status;
    return outcome_of_failed_write(storage, path, text, has_copy, status);
}

WholeFileStatus whole_file_read(Storage* storage, const char* path, size_t size_limit,
                                WholeFileCheck check, void* context, FS_AccessMode access_mode,
                                FS_OpenMode open_mode) {
    daxo_check(storage && path && check);
    Text file = read_text(storage, path, size_limit, access_mode, open_mode);
    if (file.status == WholeFileStatus::Ok) {
        if (check(file.text, context)) return WholeFileStatus::Ok;
        file.status = WholeFileStatus::Refused;
    }

    const std::string copy = copy_of(path);
    const Text spare = read_text(storage, copy.c_str(), size_limit, FSAM_READ, FSOM_OPEN_EXISTING);
    if (spare.status != WholeFileStatus::Ok || !check(spare.text, context)) return file.status;

    DAXO_LOG_W(kTag, "Taking \"%s\" in place of \"%s\"", copy.c_str(), path);
    // Whole again before the next write changes the copy.
    write_text(storage, path, spare.text, Over::Nothing, kWholeFileHolderPatienceMs);
    return WholeFileStatus::Ok;
}
