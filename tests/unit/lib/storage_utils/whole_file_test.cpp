/*
 * Runs whole-file reads and writes against a simulated card and looks at both the file and its
 * ".new" copy. The fixture's read supplies the completeness test, so the closing brace alone
 * decides which text counts as whole. The last tests make the card fail partway through a write
 * and then read the card image directly.
 */
#include "lib/storage_utils/whole_file.h"

#include "sim/device.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

constexpr char kPath[] = "/ext/kept.json";
constexpr char kCopyPath[] = "/ext/kept.json.new";
constexpr char kOld[] = R"({"value": 1})";
constexpr char kNew[] = R"({"value": 2})";

struct WholeFile : testing::Test {
    /// What a read hands on: complete texts only, which here are those that end in "}".
    std::optional<std::string> read() {
        std::optional<std::string> taken;
        // It keeps the text even when it refuses it, so after a torn file a later offer overwrites
        // it. The status check below discards a text that was refused last.
        const auto complete = [&](std::string_view text) {
            taken = text;
            return text.ends_with('}');
        };
        if (whole_file_read(storage, kPath, 1024, complete) != WholeFileStatus::Ok) return {};
        return taken;
    }

    Storage* storage = test::start_storage();
};

TEST_F(WholeFile, AFileThatIsMissingEmptyOrTornGivesWayToItsCopyWhichPutsItBack) {
    for (const std::optional<std::string>& file :
         {std::optional<std::string>{}, {""}, {R"({"va)"}}) {
        SCOPED_TRACE(file.value_or("missing"));
        test::write_file(kCopyPath, kNew);
        // Each round has to start without the file, because the round before has just put it back.
        storage_common_remove(storage, kPath);
        if (file) test::write_file(kPath, *file);
        EXPECT_EQ(read(), kNew);
        EXPECT_EQ(test::read_file(kPath), kNew);
    }
}

TEST_F(WholeFile, ATornCopyIsNeverTaken) {
    test::write_file(kPath, kOld);
    test::write_file(kCopyPath, R"({"val)");
    EXPECT_EQ(read(), kOld);
    storage_common_remove(storage, kPath);
    EXPECT_EQ(read(), std::nullopt);
}

TEST_F(WholeFile, AWriteLeavesTheFileAndItsCopyWhole) {
    ASSERT_EQ(whole_file_write(storage, kPath, kOld), WholeFileStatus::Ok);
    EXPECT_FALSE(test::read_file(kCopyPath)) << "a new file needs no copy";
    // This text is 17 characters and the next is 12. Leftovers of the longer one would read
    // {"value": 2}0000}, which still ends in a brace, so the comparisons below are with the exact
    // text.
    ASSERT_EQ(whole_file_write(storage, kPath, R"({"value": 100000})"), WholeFileStatus::Ok);
    ASSERT_EQ(whole_file_write(storage, kPath, kNew), WholeFileStatus::Ok);
    EXPECT_EQ(test::read_file(kPath), kNew);
    EXPECT_EQ(test::read_file(kCopyPath), kNew);
}

/// The blocks that a write gets through before the card fails, from none to past its end.
struct WholeFileOnAFailingCard : WholeFile, testing::WithParamInterface<uint64_t> {};

TEST_P(WholeFileOnAFailingCard, IsOkExactlyWhenTheCardHoldsTheNewText) {
    // On the card itself, past every cache: the file if it is whole, else its copy if that is.
    const auto on_card = [] {
        for (const char* path : {kPath, kCopyPath}) {
            const std::string text = test::get_from_image(path);
            if (text.ends_with('}')) return text;
        }
        return std::string{};
    };
    // The same long-then-short sequence as above leaves the old text in both places before the
    // card starts to fail.
    ASSERT_EQ(whole_file_write(storage, kPath, R"({"value": 100000})"), WholeFileStatus::Ok);
    ASSERT_EQ(whole_file_write(storage, kPath, kOld), WholeFileStatus::Ok);
    sim::Card& card = test::device().board.card;
    card.fault = sim::Card::Fault::WriteCrc;
    card.blocks_before_fault = GetParam();
    const WholeFileStatus status = whole_file_write(storage, kPath, kNew);
    // The fault is cleared as soon as the write is over, so that it touches nothing later.
    card.fault = sim::Card::Fault::None;
    EXPECT_EQ(on_card(), status == WholeFileStatus::Ok ? kNew : kOld);
}

// Range leaves out its end, so the limits are 0 to 9 blocks.
INSTANTIATE_TEST_SUITE_P(Blocks, WholeFileOnAFailingCard, testing::Range<uint64_t>(0, 10));

}  // namespace
