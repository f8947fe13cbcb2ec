/*
 * Gives the card its first contents from the image beside the program, copying only the stretches
 * that hold data.
 */
#include "sim/board/factory_image.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include "sim/fail.h"

namespace sim {

namespace fs = std::filesystem;

void copy_sparsely(const fs::path& from, const fs::path& to, uint64_t offset, uint64_t size) {
    const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) refuse("cannot read %s: %m", from.c_str());
    const int copy = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // Setting the full length first makes everything not written later a hole, also at the end.
    if (copy < 0 || ftruncate(copy, size) != 0) refuse("cannot write %s: %m", to.c_str());

    const off_t end = offset + size;
    // SEEK_DATA fails once no data follows, which ends the loop. sendfile() moves `at` on by what
    // it sent, so a short transfer simply continues.
    for (off_t at = offset; (at = lseek(source, at, SEEK_DATA)) >= 0 && at < end;) {
        const off_t hole = std::min(lseek(source, at, SEEK_HOLE), end);
        lseek(copy, at - offset, SEEK_SET);
        if (sendfile(copy, source, &at, hole - at) <= 0) refuse("cannot write %s: %m", to.c_str());
    }
    close(source);
    close(copy);
}

void install_factory_image(const fs::path& image) {
    if (fs::exists(image)) return;
    const fs::path original = fs::read_symlink("/proc/self/exe").parent_path() / "factory.img";
    const fs::path unfinished = fs::path(image) += ".new";
    copy_sparsely(original, unfinished, 0, uint64_t{kCardSectors} * 512);
    // Renaming last means that an interrupted copy never passes for a finished image.
    fs::rename(unfinished, image);
}

}  // namespace sim
