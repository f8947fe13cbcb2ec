// What is built on the requests: whole files, trees, the walker and temporary files.

#include <gmock/gmock.h>

#include "lib/storage_utils/dir_walk.h"
#include "lib/storage_utils/temp_file.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

using test::read_file;
using test::write_file;
using testing::ElementsAre;

// The walker's filter and recursion setting live in walk_ and hold from one walk to the next, so a
// test that changes them has to undo them before it walks for another purpose.
class StorageHelpers : public testing::Test {
protected:
    void make_tree() {
        // Every file holds its own path as content, so a test can tell later where a moved or
        // copied file came from.
        for (const char* path :
             {"/ext/t/1", "/ext/t/a/2", "/ext/t/a/b/3", "/ext/t/a/4", "/ext/t/5"}) {
            write_file(path, path);
        }
        // A folder with no file in it shows that walks and copies don't lose empty directories.
        ASSERT_TRUE(storage_simply_mkpath(storage_, "/ext/t/c/empty"));
    }

    /// What the walker finds, without `top` in front.
    std::vector<std::string> walk(const std::string& top) {
        std::vector<std::string> found;
        const daxo::String path;
        EXPECT_TRUE(dir_walk_open(walk_, top.c_str()));
        DirWalkResult result;
        while ((result = dir_walk_read(walk_, path, nullptr)) == DirWalkOK) {
            // Cuts off `top` and the slash after it: with "/ext/t", "/ext/t/a/2" becomes "a/2".
            found.emplace_back(path.view().substr(top.size() + 1));
        }
        // The loop ends on any result but DirWalkOK, so this tells the regular end from an error
        // halfway.
        EXPECT_EQ(result, DirWalkLast);
        dir_walk_close(walk_);
        return found;
    }

    // Has to stand before walk_: members are initialised in the order of their declaration, and
    // the walker is allocated from this storage.
    Storage* storage_ = test::start_storage();
    daxo::Owned<DirWalk, dir_walk_free> walk_{dir_walk_alloc(storage_)};
};

// A directory is reported ahead of its contents, and neighbours come in the order in which
// make_tree() made them.
TEST_F(StorageHelpers, WalksDepthFirst) {
    make_tree();
    EXPECT_THAT(walk("/ext/t"),
                ElementsAre("1", "a", "a/2", "a/b", "a/b/3", "a/4", "5", "c", "c/empty"));

    dir_walk_set_filter_cb(walk_, dir_walk_is_dir_callback, nullptr);
    EXPECT_THAT(walk("/ext/t"), ElementsAre("a", "a/b", "c", "c/empty"));

    // The filter refuses "a" and "b", yet "a/b/3" is found: it decides what is reported, not which
    // directories are entered. It is handed the last part of the path, as the first character of
    // "/ext/t/a/b/3" would not be '3'.
    dir_walk_set_filter_cb(
        walk_, [](const char* name, FileInfo*, void*) { return *name == '3'; }, nullptr);
    EXPECT_THAT(walk("/ext/t"), ElementsAre("a/b/3"));

    // With the filter for '3' still set, the flat walk would find nothing.
    dir_walk_set_filter_cb(walk_, nullptr, nullptr);
    dir_walk_set_recursive(walk_, false);
    EXPECT_THAT(walk("/ext/t"), ElementsAre("1", "a", "5", "c"));
}

TEST_F(StorageHelpers, CopiesMovesAndRemovesTrees) {
    make_tree();
    // The list is relative to its top, so it can be compared with a walk of the same tree in
    // another place.
    const auto tree = walk("/ext/t");
    EXPECT_EQ(storage_common_copy(storage_, "/ext/t/", "/ext/ta"), FSE_OK);
    EXPECT_EQ(storage_common_rename(storage_, "/ext/ta", "/data/moved"), FSE_OK);
    EXPECT_EQ(walk("/data/moved"), tree);
    // After a copy and a rename the content still names the path it was first written to.
    EXPECT_EQ(read_file("/data/moved/a/b/3"), "/ext/t/a/b/3");
    EXPECT_FALSE(storage_common_exists(storage_, "/ext/ta"));

    // A file that exists is replaced by a renamed file, unlike the directory targets in the next
    // test, which are refused.
    EXPECT_EQ(storage_common_rename(storage_, "/ext/t/1", "/ext/t/5"), FSE_OK);
    EXPECT_EQ(read_file("/ext/t/5"), "/ext/t/1");

    EXPECT_TRUE(storage_simply_remove_recursive(storage_, "/ext/t/"));
    EXPECT_FALSE(storage_common_exists(storage_, "/ext/t"));
    // Removing what is already gone counts as success.
    EXPECT_TRUE(storage_simply_remove_recursive(storage_, "/ext/t"));
    test::expect_clean_volumes();
}

TEST_F(StorageHelpers, ARefusedCopyOrRenameChangesNothing) {
    // Each row runs the copy and then the rename on the same tree, which works because neither may
    // change it. The two can refuse for different reasons: a missing source is FSE_NOT_EXIST to
    // the copy but FSE_INVALID_NAME to the rename. In "/ext/t//A/new" neither the doubled slash
    // nor the capital hides that the target lies inside the source.
    const struct {
        const char* from;
        const char* to;
        FS_Error copy;
        FS_Error rename;
    } kCases[] = {
        {"/ext/t/none", "/ext/t/new", FSE_NOT_EXIST, FSE_INVALID_NAME},
        {"/ext/t/a", "/ext/t//A/new", FSE_INVALID_NAME, FSE_INVALID_NAME},
        {"/ext/t/a", "/ext/t/a/", FSE_EXIST, FSE_INVALID_NAME},
        {"/ext/t/a", "/ext/t/c", FSE_EXIST, FSE_EXIST},
        {"/ext/t/a", "/ext/t/1", FSE_EXIST, FSE_INVALID_NAME},
        {"/ext/t/1", "/ext/t/none/1", FSE_NOT_EXIST, FSE_NOT_EXIST},
        {"/ext/t/1", "/bkp/1", FSE_DENIED, FSE_DENIED},
    };
    make_tree();
    const auto tree = walk("/ext/t");
    for (const auto& [from, to, copy, rename] : kCases) {
        SCOPED_TRACE(std::string(from) + " to " + to);
        EXPECT_EQ(storage_common_copy(storage_, from, to), copy);
        EXPECT_EQ(storage_common_rename(storage_, from, to), rename);
        // Compares names only, not what the files hold.
        EXPECT_EQ(walk("/ext/t"), tree);
    }
}

TEST_F(StorageHelpers, ReadsAndWritesWholeFiles) {
    const std::string text(300, 'x');
    EXPECT_TRUE(storage_simply_write_entire_file(storage_, "/ext/a", text.data(), text.size()));

    char buffer[4];
    // One of the four bytes goes to the terminating zero, so three characters are read.
    EXPECT_EQ(storage_simply_read_entire_file(storage_, "/ext/a", buffer, sizeof(buffer)), 3u);
    EXPECT_STREQ(buffer, "xxx");
    // One limit lies below the 300 characters of the file and one above, where substr() also stops
    // at 300.
    for (const size_t limit : {130, 1000}) {
        const daxo::String read{
            storage_simply_read_entire_file_to_string(storage_, "/ext/a", limit)};
        EXPECT_EQ(read.view(), text.substr(0, limit));
    }
    EXPECT_EQ(storage_simply_read_entire_file_to_string(storage_, "/ext/none", 10), nullptr);

    // Writing nothing reports false, yet the 300 bytes from before are gone afterwards.
    EXPECT_FALSE(storage_simply_write_entire_file(storage_, "/ext/a", "", 0));
    EXPECT_EQ(read_file("/ext/a"), "");
}

TEST_F(StorageHelpers, FindsTheNextFreeName) {
    const auto next = [this](uint8_t max_len) {
        const daxo::String name;
        storage_get_next_filename(storage_, "/ext/logs", "log", ".txt", name, max_len);
        return std::string(name.view());
    };
    // No file is there yet, so the bare name comes back without a number.
    EXPECT_EQ(next(10), "log");
    write_file("/ext/logs/log.txt", "");
    write_file("/ext/logs/log1.txt", "");
    EXPECT_EQ(next(10), "log2");
    // "log2" has four characters and no longer fits, so the bare name is returned although log.txt
    // exists. A result is therefore not proof that the name is free.
    EXPECT_EQ(next(3), "log");
}

TEST_F(StorageHelpers, ATemporaryFileStaysUnlessRemoved) {
    daxo::Owned<TempFile, temp_file_free> file{temp_file_alloc(storage_)};
    // Before a file is created a write fails, while a remove has nothing to do and succeeds.
    EXPECT_FALSE(temp_file_write(file, "x", 1));
    EXPECT_TRUE(temp_file_remove(file));

    EXPECT_TRUE(temp_file_create(file, "/ext/new/folder/first") && temp_file_write(file, "1", 1));
    // The same object moves on to a second file and leaves the first on the card, so the remove
    // below takes away only the second.
    EXPECT_TRUE(temp_file_create(file, "/ext/second") && temp_file_write(file, "2", 1));
    const daxo::Owned<TempFile, temp_file_free> rival{temp_file_alloc(storage_)};
    EXPECT_FALSE(temp_file_create(rival, "/ext/second"));

    EXPECT_TRUE(temp_file_remove(file));
    EXPECT_EQ(read_file("/ext/new/folder/first"), "1");
    // std::nullopt stands for no file at all, where an empty file would read as "".
    EXPECT_EQ(read_file("/ext/second"), std::nullopt);
}

}  // namespace
