// For parsers that share a file with code that reads the card: the card is not there, and reaching
// for it is a crash, since no parser of bytes in memory should.
#include "applications/services/storage/storage.h"
#include "lib/daxo/core/check.h"
#include "lib/daxo/core/record.h"

namespace {

[[noreturn]] void no_card() {
    daxo_crash("a parser of bytes in memory reached for the card");
}

}  // namespace

void* daxo_record_open(const char*) {
    no_card();
}
void daxo_record_close(const char*) {
    no_card();
}
bool file_info_is_dir(const FileInfo*) {
    no_card();
}
FS_Error storage_common_stat(Storage*, const char*, FileInfo*) {
    no_card();
}
bool storage_dir_close(File*) {
    no_card();
}
bool storage_dir_open(File*, const char*) {
    no_card();
}
bool storage_dir_read(File*, FileInfo*, char*, uint16_t) {
    no_card();
}
File* storage_file_alloc(Storage*) {
    no_card();
}
bool storage_file_exists(Storage*, const char*) {
    no_card();
}
void storage_file_free(File*) {
    no_card();
}
bool storage_file_open(File*, const char*, FS_AccessMode, FS_OpenMode) {
    no_card();
}
size_t storage_file_read(File*, void*, size_t) {
    no_card();
}
uint64_t storage_file_size(File*) {
    no_card();
}
bool storage_simply_remove_recursive(Storage*, const char*) {
    no_card();
}
