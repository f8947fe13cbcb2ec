/*
 * Exchanges tar archives between the host's own tools and the code under test, in both directions.
 * The fixture builds a small tree on the host; unpack writes an archive to the card and extracts
 * it, while forged makes one with an altered header. The tests then cover filters, renaming, names
 * that climb out of the destination, damaged data and storage errors. Several tests extract to the
 * same folder, so what one step leaves behind matters to the next.
 */
#include "lib/toolbox/tar_archive.h"

#include <numeric>

#include "sim/device.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

using test::read_file;
using test::write_file;

constexpr char kArchive[] = "/ext/in.tar";

struct ToolboxTar : testing::Test {
    using Archive = daxo::Owned<TarArchive, tar_archive_free>;

    ToolboxTar() {
        host.write("tree/sub/noise.bin", noise);
        host.write("tree/a.txt", "alpha");
        host.write("tree/empty", "");
        // An empty folder and a symbolic link: the first must be recreated, the second is a type
        // that extraction skips.
        host.run("mkdir tree/hollow; ln -s a.txt tree/link");
    }

    Archive open(const char* path, TarOpenMode mode) {
        Archive archive{tar_archive_alloc(storage)};
        // A failed open gives an empty owner, so callers can test the result like a pointer.
        if (!tar_archive_open(archive, path, mode)) archive.reset();
        return archive;
    }

    bool unpack(std::string_view bytes, const char* destination = "/ext/out",
                TarArchiveNameConverter converter = nullptr) {
        write_file(kArchive, bytes);
        const Archive archive = open(kArchive, TarOpenModeReadAuto);
        // False covers both an archive that does not open and an extraction that fails.
        return archive && tar_archive_unpack_to(archive, destination, converter);
    }

    /// An archive of one entry of the tree, with text written over a field of its header.
    std::string forged(const std::string& entry, size_t offset, const std::string& text) {
        std::string bytes = host.run("tar --format=ustar -c -C tree " + entry);
        // Overwrites the field and its terminator without changing the archive's length. The
        // checksum field at 148 is filled with spaces first, because the tar checksum counts it
        // that way.
        bytes.replace(offset, text.size() + 1, text + '\0').replace(148, 8, 8, ' ');
        const auto* header = reinterpret_cast<const uint8_t*>(bytes.data());
        // Six octal digits and a null take seven of the eight bytes; the last keeps its space, as
        // the tar format has it. The largest possible sum, 512 * 255, is 377000 in octal and still
        // fits.
        snprintf(&bytes[148], 8, "%06o", std::accumulate(header, header + 512, 0u));
        return bytes;
    }

    const std::string noise = test::random_bytes(100'000);
    test::HostFolder host;

    Storage* storage = test::start_storage();
};

TEST_F(ToolboxTar, UnpacksTheHostsPlainGzipAndHeatshrinkArchives) {
    // In the last command the octal bytes \15 and \6 are 13 and 6, matching the window and
    // look-ahead given to heatshrink.
    for (const char* command : {
             "tar -c -C tree .",
             "tar --format=v7 -c -C tree .",
             "tar --format=pax -cz -C tree .",
             R"(printf 'HSDS\1\15\6'; tar --format=ustar -c -C tree . | heatshrink -w 13 -l 6)",
         }) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(unpack(host.run(command), "/ext/out/deep"));
        // Compared inside EXPECT_TRUE so that a mismatch does not print 100,000 bytes.
        EXPECT_TRUE(read_file("/ext/out/deep/sub/noise.bin") == noise);
        EXPECT_EQ(read_file("/ext/out/deep/a.txt"), "alpha");
        EXPECT_EQ(read_file("/ext/out/deep/empty"), "");
        EXPECT_TRUE(storage_dir_exists(storage, "/ext/out/deep/hollow"));
        EXPECT_FALSE(storage_common_exists(storage, "/ext/out/deep/link"));
        // Each pass must start without the folder, or files of the previous archive could satisfy
        // the checks.
        ASSERT_TRUE(storage_simply_remove_recursive(storage, "/ext/out"));
    }
    EXPECT_TRUE(test::wait_for_console("not extracting unsupported type \"./link\""));

    // Offset 345 is the ustar prefix field, which goes before the name with a slash between them.
    EXPECT_TRUE(unpack(forged("a.txt", 345, "long/prefix")));
    EXPECT_EQ(read_file("/ext/out/long/prefix/a.txt"), "alpha");
}

TEST_F(ToolboxTar, TheHostReadsWhatWasPacked) {
    // The link is removed first: it would not be extracted, and the diff below would then report
    // it as missing.
    ASSERT_TRUE(unpack(host.run("rm tree/link; tar -c -C tree .")));
    const std::string longest(100, 'n');
    const Archive archive = open("/ext/packed.tar", TarOpenModeWrite);
    EXPECT_TRUE(tar_archive_add_dir(archive, "/ext/out", "copy"));
    EXPECT_TRUE(tar_archive_add_dir(archive, "/ext/out/sub", ""));
    // The name field holds 100 bytes, so 101 characters are refused and 100 fit without a
    // terminator. The refusal must leave the archive usable for the next header.
    EXPECT_FALSE(tar_archive_file_add_header(archive, (longest + "n").c_str(), 2));
    EXPECT_TRUE(tar_archive_file_add_header(archive, longest.c_str(), 2));
    // The header promised two bytes, so the archive cannot be closed until they are added and the
    // file is finalized.
    EXPECT_FALSE(tar_archive_finalize(archive));
    EXPECT_TRUE(
        tar_archive_file_add_data_block(archive, reinterpret_cast<const uint8_t*>("hi"), 2));
    EXPECT_TRUE(tar_archive_file_finalize(archive));
    EXPECT_TRUE(tar_archive_finalize(archive));

    host.write("packed.tar", read_file("/ext/packed.tar").value());
    // tar, diff and cmp print nothing when all is well, so the output is just the contents of the
    // long-named file.
    EXPECT_EQ(
        host.run("tar -xf packed.tar 2>&1; diff -r tree copy; cmp noise.bin tree/sub/*; cat " +
                 longest),
        "hi");
}

TEST_F(ToolboxTar, FiltersAndRenamesAndCanBeUnpackedAgain) {
    write_file(kArchive, host.run("tar -cz -C tree ."));
    const Archive archive = open(kArchive, TarOpenModeReadGzip);
    // Returning false skips an entry. Folders are skipped here, yet sub/noise.bin must still
    // arrive, so its parent is created on demand; the empty folder has no file to bring it back.
    tar_archive_set_file_callback(
        archive, [](const char*, bool is_directory, void*) { return !is_directory; }, nullptr);
    EXPECT_TRUE(tar_archive_unpack_to(
        archive, "/ext/one", [](DaxoString* name) { daxo_string_replace_str(name, "a.", "b."); }));
    EXPECT_EQ(read_file("/ext/one/b.txt"), "alpha");
    EXPECT_TRUE(storage_file_exists(storage, "/ext/one/sub/noise.bin"));
    EXPECT_FALSE(storage_common_exists(storage, "/ext/one/hollow"));

    tar_archive_set_file_callback(
        archive, [](const char* name, bool, void*) { return !strstr(name, "noise"); }, nullptr);
    // The second extraction uses the same open archive, so reading has to start again from its
    // beginning, now under the new filter.
    EXPECT_TRUE(tar_archive_unpack_to(archive, "/ext/two", nullptr));
    EXPECT_EQ(read_file("/ext/two/a.txt"), "alpha");
    EXPECT_FALSE(storage_common_exists(storage, "/ext/two/sub/noise.bin"));
}

TEST_F(ToolboxTar, NoNameLeadsOutOfTheDestination) {
    for (const char* name : {"../x", "in/../../x", "..\\x", " ../x"}) {
        // Each name is tried on a file and on a folder entry, since both create something at the
        // destination.
        EXPECT_FALSE(unpack(forged("a.txt", 0, name))) << name;
        EXPECT_FALSE(unpack(forged("hollow", 0, name))) << name;
    }
    // The name is harmless in the archive and climbs out only after conversion, so the check has
    // to apply to the converter's result.
    EXPECT_FALSE(unpack(host.run("tar -c -C tree a.txt"), "/ext/out",
                        [](DaxoString* name) { daxo_string_set_str(name, "../x"); }));
    EXPECT_FALSE(storage_common_exists(storage, "/ext/x"));
    EXPECT_FALSE(storage_common_exists(storage, "/ext/out")) << "refused before anything is made";

    // Two dots climb only as a whole path component; "..x" is an ordinary name, and the leading
    // slash is taken as relative to the destination.
    EXPECT_TRUE(unpack(forged("a.txt", 0, "/./..x")));
    EXPECT_EQ(read_file("/ext/out/..x"), "alpha");
}

TEST_F(ToolboxTar, ADamagedArchiveFails) {
    // With -b1 there is no padding beyond the two zero blocks that end a tar, so cutting 1024
    // bytes below removes exactly the end marker.
    const std::string plain = host.run("tar -b1 -c -C tree sub");
    const std::string gzip = host.run("tar -cz -C tree sub");
    const auto flipped = [](std::string bytes, size_t at) { return bytes[at] ^= 1, bytes; };
    // Offset 124 is the size field. The octal value is 2^32 - 512, so adding one 512-byte block
    // gives zero in 32 bits.
    host.write("wrapping", forged("link", 124, "37777777000"));

    // The heatshrink cases give a window of 31 bits, above the library's limit of 15, then a
    // look-ahead of 8 that is not smaller than its window of 8, then a header that ends before
    // either size.
    const std::pair<const char*, std::string> cases[] = {
        {"not an archive", test::random_bytes(100)},
        {"header checksum", flipped(plain, 2)},
        {"cut in the data", plain.substr(0, 50'000)},
        {"no end", plain.substr(0, plain.size() - 1024)},
        {"cut gzip trailer", gzip.substr(0, gzip.size() - 3)},
        {"gzip checksum", flipped(gzip, gzip.size() / 2)},
        {"size wraps", host.run("cat wrapping")},
        {"size wraps in gzip", host.run("gzip -c wrapping")},
        {"heatshrink window", "HSDS\1\37\4data"},
        {"heatshrink look-ahead", "HSDS\1\10\10data"},
        {"heatshrink header", "HSDS\1"},
    };
    for (const auto& [fault, bytes] : cases) EXPECT_FALSE(unpack(bytes)) << fault;

    write_file(kArchive, plain);
    EXPECT_FALSE(open(kArchive, TarOpenModeReadHeatshrink));
    EXPECT_FALSE(open("/ext/missing", TarOpenModeReadAuto));
    EXPECT_TRUE(test::wait_for_console("Cannot open file: /ext/missing"));
}

TEST_F(ToolboxTar, AFileThatCannotBeOpenedFailsWithoutHanging) {
    // Makes a folder where the file should go, so opening it for writing cannot succeed.
    storage_simply_mkpath(storage, "/ext/out/a.txt");
    EXPECT_FALSE(unpack(host.run("tar -c -C tree a.txt")));
    EXPECT_TRUE(test::wait_for_console("Failed to open '/ext/out/a.txt', retries: 0"));
    // The entry differs from the archive's own name only in letter case, so extraction would write
    // over the file it is reading.
    EXPECT_FALSE(unpack(forged("a.txt", 0, "IN.TAR"), "/ext"));

    // The archive lies inside the folder it is asked to pack, and the doubled slash spells its
    // path differently from the one the folder walk would give.
    const Archive archive = open("/ext//out/self.tar", TarOpenModeWrite);
    EXPECT_FALSE(tar_archive_add_dir(archive, "/ext/out", ""));
    EXPECT_FALSE(tar_archive_add_file(archive, "/ext/missing", "missing", 1));
    EXPECT_FALSE(tar_archive_add_file(archive, kArchive, "longer than said", 1));
}

TEST_F(ToolboxTar, ACardErrorFailsTheExtraction) {
    write_file(kArchive, host.run("tar -c -C tree sub"));
    // Written and opened before the fault is set, so that only the extraction can meet it.
    const Archive archive = open(kArchive, TarOpenModeRead);
    sim::Card& card = test::device().board.card;
    card.fault = sim::Card::Fault::WriteCrc;
    // The noise file alone needs 196 blocks of 512 bytes, so 190 run out before it is complete.
    card.blocks_before_fault = 190;
    EXPECT_FALSE(tar_archive_unpack_to(archive, "/ext", nullptr));
}

}  // namespace
