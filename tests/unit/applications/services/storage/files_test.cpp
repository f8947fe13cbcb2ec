// Handles, paths and the rules of access.

#include <gmock/gmock.h>

#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

using test::read_file;
using test::write_file;

// Lets two handles meet on one path: a case keeps `file_` open while `try_open` makes its attempt
// through a handle of its own.
class StorageFiles : public testing::Test {
protected:
    /// The outcome of an open that does not wait.
    FS_Error try_open(const char* path, FS_AccessMode access, FS_OpenMode mode = FSOM_OPEN_ALWAYS) {
        // The handle lives only for this call, so a successful attempt does not keep the path from
        // later ones. Without the nonblocking flag a taken path would make the open wait instead
        // of giving FSE_ALREADY_OPEN.
        const OwnedFile other{storage_};
        storage_file_open(other, path, access, mode | FSOM_NONBLOCKING);
        return storage_file_get_error(other);
    }

    // Shows that each spelling names the file `held`: it reads the same content, a copy onto it
    // finds the target there, and a rename onto it succeeds and leaves the file in place for the
    // next round. With `held` open for writing, the spelling can be neither opened nor removed.
    void expect_one_file(const char* held, std::initializer_list<const char*> spellings) {
        write_file(held, "kept");
        for (const char* spelling : spellings) {
            SCOPED_TRACE(spelling);
            EXPECT_EQ(read_file(spelling), "kept");
            EXPECT_EQ(storage_common_copy(storage_, held, spelling), FSE_EXIST);
            EXPECT_EQ(storage_common_rename(storage_, held, spelling), FSE_OK);

            ASSERT_TRUE(storage_file_open(file_, held, FSAM_WRITE, FSOM_OPEN_EXISTING));
            EXPECT_EQ(try_open(spelling, FSAM_WRITE), FSE_ALREADY_OPEN);
            EXPECT_EQ(storage_common_remove(storage_, spelling), FSE_ALREADY_OPEN);
            // The next spelling is read first, so the writer has to be gone by then.
            storage_file_close(file_);
        }
    }

    // Declared before `file_`, which is built from it: members are initialised in the order of
    // their declaration.
    Storage* storage_ = test::start_storage();
    OwnedFile file_{storage_};
};

TEST_F(StorageFiles, ALargeFileReachesTheCardAndComesBack) {
    const std::string content = test::random_bytes(200'000);
    write_file("/ext/a/large.bin", content);
    EXPECT_TRUE(test::get_from_image("/ext/a/large.bin") == content);

    // Ten bytes more than the file has, so the read must stop at the end by itself. The shorter
    // count is not an error: the end is reported and the error stays FSE_OK.
    std::string back(content.size() + 10, '\0');
    ASSERT_TRUE(storage_file_open(file_, "/ext/a/large.bin", FSAM_READ, FSOM_OPEN_EXISTING));
    back.resize(storage_file_read(file_, back.data(), back.size()));
    EXPECT_TRUE(back == content);
    EXPECT_TRUE(storage_file_eof(file_));
    EXPECT_EQ(storage_file_get_error(file_), FSE_OK);
    test::expect_clean_volumes();
}

TEST_F(StorageFiles, AppendsSeeksAndTruncates) {
    write_file("/ext/a", "0123");
    ASSERT_TRUE(storage_file_open(file_, "/ext/a", FSAM_READ_WRITE, FSOM_OPEN_APPEND));
    storage_file_write(file_, "456789", 6);
    EXPECT_EQ(storage_file_size(file_), 10u);
    // Position 2 from the start and then 4 further gives 6. The truncation cuts at the position,
    // so "012345" is left of the ten bytes.
    EXPECT_TRUE(storage_file_seek(file_, 2, true) && storage_file_seek(file_, 4, false));
    EXPECT_EQ(storage_file_tell(file_), 6u);
    EXPECT_FALSE(storage_file_eof(file_));
    EXPECT_TRUE(storage_file_truncate(file_) && storage_file_close(file_));
    EXPECT_EQ(read_file("/ext/a"), "012345");
    EXPECT_EQ(try_open("/ext/a", FSAM_WRITE, FSOM_CREATE_NEW), FSE_EXIST);
}

TEST_F(StorageFiles, RefusesPathsOutsideTheVolumes) {
    // Volume names must match as a whole and in case, so "/ex", "/extra" and "/EXT" all fail, and
    // a slash must follow them. Going up with ".." is refused with either separator and behind an
    // alias too, as are control characters.
    for (const char* path : {"", "/", "ext/a", "/ex", "/extra/a", "/EXT/a", "/ext\\a",
                             "/ext/a/../b", "/ext/a\\..", "/data/../other/a", "/ext/a\n/b"}) {
        EXPECT_EQ(try_open(path, FSAM_WRITE), FSE_INVALID_NAME) << path;
        EXPECT_EQ(storage_sd_status(storage_, path), FSE_INVALID_NAME) << path;
    }
    for (const char* root : {"/ext", "/ext/", "/bkp"}) {
        EXPECT_EQ(storage_common_mkdir(storage_, root), FSE_EXIST) << root;
    }
}

TEST_F(StorageFiles, AliasesFollowTheThreadsApplication) {
    write_file("/ext/apps_assets/lamp/picture", "lamp's");
    test::Thread(
        [this] {
            // Asking about a file does not create the application's directory; the write below
            // does.
            EXPECT_FALSE(storage_common_exists(storage_, "/data/x"));
            EXPECT_FALSE(storage_common_exists(storage_, "/ext/apps_data/lamp"));
            EXPECT_TRUE(storage_simply_write_entire_file(storage_, "/data/x", "1", 1));
            // The alias is replaced as a bare prefix, without a separator: "/datafile" becomes
            // "/ext/apps_data/lamp" + "file", beside the directory and not in it.
            EXPECT_TRUE(storage_simply_write_entire_file(storage_, "/datafile", "2", 1));
            EXPECT_EQ(read_file("/assets/picture"), "lamp's");
        },
        DaxoThreadPriorityNormal, "lamp");
    EXPECT_EQ(read_file("/ext/apps_data/lamp/x"), "1");
    EXPECT_EQ(read_file("/ext/apps_data/lampfile"), "2");
    // Back on the case's own thread "/assets" no longer leads to lamp's folder, so the same path
    // finds nothing.
    EXPECT_EQ(read_file("/assets/picture"), std::nullopt);

    const daxo::String path{"/data/x"};
    // Rewrites the string in place and creates the directory, here for "test", the application of
    // the case's own thread.
    storage_common_resolve_path_and_ensure_app_directory(storage_, path);
    EXPECT_EQ(path.view(), "/ext/apps_data/test/x");
    EXPECT_TRUE(storage_dir_exists(storage_, "/ext/apps_data/test"));
}

TEST_F(StorageFiles, TheBackupVolumeRefusesEveryChangeUntilUnlocked) {
    storage_backup_set_readonly(storage_, false);
    write_file("/bkp/key", "kept");
    // Opened while the volume is still unlocked, to show that locking also reaches handles that
    // are already open.
    ASSERT_TRUE(storage_file_open(file_, "/bkp/held", FSAM_WRITE, FSOM_CREATE_NEW));
    storage_backup_set_readonly(storage_, true);

    EXPECT_EQ(storage_file_write(file_, "x", 1), 0u);
    EXPECT_EQ(storage_file_get_error(file_), FSE_DENIED);
    EXPECT_FALSE(storage_file_truncate(file_));
    EXPECT_EQ(try_open("/bkp/key", FSAM_WRITE, FSOM_OPEN_EXISTING), FSE_DENIED);
    // Read access does not help here: FSOM_CREATE_ALWAYS would empty the file, so it counts as a
    // change.
    EXPECT_EQ(try_open("/bkp/key", FSAM_READ, FSOM_CREATE_ALWAYS), FSE_DENIED);
    EXPECT_EQ(storage_common_remove(storage_, "/bkp/key"), FSE_DENIED);
    EXPECT_EQ(storage_common_mkdir(storage_, "/bkp/new"), FSE_DENIED);
    EXPECT_EQ(storage_sd_format(storage_, "/bkp"), FSE_DENIED);
    EXPECT_EQ(storage_sd_make_filesystem(storage_, "/"), FSE_DENIED);
    EXPECT_EQ(read_file("/bkp/key"), "kept");
}

TEST_F(StorageFiles, ReadersShareAndAWriterWaitsForThem) {
    write_file("/ext/a", "old");
    ASSERT_TRUE(storage_file_open(file_, "/ext/a", FSAM_READ, FSOM_OPEN_EXISTING));
    EXPECT_EQ(try_open("/ext/a", FSAM_READ), FSE_OK);
    EXPECT_EQ(try_open("/ext/a", FSAM_READ_WRITE), FSE_ALREADY_OPEN);
    // Emptying the file would pull it away under the reader, so this mode is refused even with
    // read access.
    EXPECT_EQ(try_open("/ext/a", FSAM_READ, FSOM_CREATE_ALWAYS), FSE_ALREADY_OPEN);
    EXPECT_FALSE(storage_simply_remove_recursive(storage_, "/ext/a"));

    bool written = false;
    // This write waits for the path rather than failing. It uses another spelling of "/ext/a", so
    // the wait must go by the file and not by the text of the path.
    test::Thread writer{
        [&] { written = storage_simply_write_entire_file(storage_, "/ext//A", "new", 3); }};
    daxo_delay_ms(100);  // The writer has been refused and waits for a close by then.
    write_file("/ext/b", "a close of another file wakes the writer in vain");
    daxo_delay_ms(100);
    EXPECT_FALSE(written);

    storage_file_close(file_);
    // The new content is certain to be there only once the thread has ended.
    writer.join();
    EXPECT_EQ(read_file("/ext/a"), "new");
}

TEST_F(StorageFiles, EverySpellingOfAPathIsOneFile) {
    // Doubled, reversed and trailing slashes, letter case, and dots or spaces at the end of a name
    // make no difference. The last spelling is an overlong form: E0 83 A9 carries the bits of
    // 0xE9, which is é.
    expect_one_file("/ext/dir/é.txt",
                    {"/ext//DIR/é.TXT", "/ext/dir\\é.txt", "/ext/dir. /é.txt..", "/ext/dir/É.txt",
                     "/ext/dir/é.txt/", "/ext/dir/\xE0\x83\xA9.txt"});
    EXPECT_FALSE(storage_common_equivalent_path(storage_, "/ext/a", "/bkp/a"));
    // Case is folded, but accents are kept apart.
    EXPECT_FALSE(storage_common_equivalent_path(storage_, "/ext/é", "/ext/è"));
    EXPECT_TRUE(storage_common_equivalent_path(storage_, "/data/", "/ext/apps_data/TEST"));
}

TEST_F(StorageFiles, AShortNameIsTheSameFileAsItsLongName) {
    // An empty volume makes the short names predictable: six characters without spaces, then ~1,
    // and an extension cut to three, so "long name.text" becomes LONGNA~1.TEX.
    ASSERT_EQ(storage_sd_format(storage_, "/ext"), FSE_OK);
    expect_one_file("/ext/long directory/long name.text",
                    {"/ext/LONGDI~1/LONGNA~1.TEX", "/ext/long directory/longna~1.tex."});
}

TEST_F(StorageFiles, AFailedOpenHoldsItsPathUntilTheHandleLetsGo) {
    EXPECT_FALSE(storage_file_open(file_, "/ext/a", FSAM_READ, FSOM_OPEN_EXISTING));
    EXPECT_STREQ(storage_file_get_error_desc(file_), "file/dir not exist");
    // The file does not exist, yet the failed handle still claims its path and others are turned
    // away.
    EXPECT_EQ(try_open("/ext/a", FSAM_WRITE), FSE_ALREADY_OPEN);

    // The handle that failed may try again without a close in between.
    EXPECT_TRUE(storage_file_open(file_, "/ext/a", FSAM_WRITE, FSOM_CREATE_NEW));
    EXPECT_FALSE(storage_dir_read(file_, nullptr, nullptr, 0));
    EXPECT_TRUE(storage_file_close(file_));
    // After the close, a write moves no bytes and reports an invalid parameter, and a second close
    // fails.
    EXPECT_EQ(storage_file_write(file_, "x", 1), 0u);
    EXPECT_EQ(storage_file_get_error(file_), FSE_INVALID_PARAMETER);
    EXPECT_FALSE(storage_file_close(file_));
    EXPECT_EQ(try_open("/ext/a", FSAM_WRITE), FSE_OK);
}

TEST_F(StorageFiles, ListsADirectoryAndCutsNamesToFit) {
    write_file("/ext/dir/abcdef", "123");
    ASSERT_TRUE(storage_dir_open(file_, "/ext/dir"));
    FileInfo info;
    // Room for three characters and the terminator: "abcdef" is cut to "abc" and the read still
    // succeeds.
    char name[4];
    ASSERT_TRUE(storage_dir_read(file_, &info, name, sizeof(name)));
    EXPECT_STREQ(name, "abc");
    EXPECT_EQ(info.size, 3u);
    EXPECT_FALSE(storage_dir_read(file_, &info, name, sizeof(name)));
    // The end of the listing is a false result with this error, not a success with an empty name.
    EXPECT_EQ(storage_file_get_error(file_), FSE_NOT_EXIST);
}

TEST_F(StorageFiles, AChangeStampsItsVolumeOnly) {
    const auto stamp = [this](const char* path) {
        uint32_t seconds = 0;
        EXPECT_EQ(storage_common_timestamp(storage_, path, &seconds), FSE_OK);
        return seconds;
    };
    // The power service writes its settings once it has found storage, and closes them.
    ASSERT_TRUE(test::wait_until([this] {
        return try_open("/ext/apps_data/power_srv/settings.json", FSAM_READ, FSOM_OPEN_EXISTING) ==
               FSE_OK;
    }));
    const uint32_t external = stamp("/ext");
    const uint32_t backup = stamp("/bkp");
    daxo_delay_ms(2000);  // A stamp counts in steps of two seconds.
    read_file("/ext/a");
    EXPECT_EQ(stamp("/ext"), external);
    write_file("/ext/a", "x");
    // The stamp belongs to the volume, so the path asked about need not exist.
    EXPECT_GT(stamp("/ext/anything"), external);
    EXPECT_EQ(stamp("/bkp"), backup);
}

}  // namespace
