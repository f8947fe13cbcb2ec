// An update's unpack, as the updater's service does it on its own thread: the bundle's gzipped tar
// read from storage, each file inflated and written out.
#include "applications/services/storage/storage.h"
#include "bench/cortex/count.h"
#include "bench/cortex/memory_drive.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/tar_archive.h"

extern "C" const uint8_t update_bundle[], update_bundle_end[];

namespace {

constexpr char kBundle[] = "/ext/update/bundle.tgz";
constexpr uint64_t kUnpackedBytes = 1 << 20;  // update_bundle.py's files together

}  // namespace

BENCH_CASE_ON(UpdateUnpack, 4096, "UpdaterSvc") {
    bench::StorageRecord storage;
    bench::put_files({{kBundle, {update_bundle, update_bundle_end}}});
    bool unpacked = false;
    {
        const daxo::Record<Storage> record{RECORD_STORAGE};
        bench::count("update: unpacking a bundle of 1 MiB", bench::kNoBudget, [&] {
            const daxo::Owned<TarArchive, tar_archive_free> archive{tar_archive_alloc(record)};
            unpacked = tar_archive_open(archive, kBundle, TarOpenModeReadAuto) &&
                       tar_archive_unpack_to(archive, "/ext/update/staging", nullptr);
        });
    }
    if (!unpacked || bench::written_bytes() != kUnpackedBytes) {
        bench::fail("the update bundle did not unpack whole");
    }
    bench::put_files({});
}
