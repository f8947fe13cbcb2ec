/// The device's files, for a case that needs some or checks what the firmware wrote.
#pragma once

#include <optional>
#include <string>

#include "applications/services/storage/storage.h"

namespace test {

/// Starts the storage service, and the power service that it waits for, and no others.
Storage* start_storage();

// These two go through the running service.

/// Makes the directories too. A failure fails the case.
void write_file(const std::string& path, std::string_view content);
std::optional<std::string> read_file(const std::string& path);

// These go to the card's image. Change it only before the storage service starts.

void put_on_image(const std::string& path, std::string_view content);
std::string get_from_image(const std::string& path);

/// Leaves a card without a partition table.
void blank_image();

/// Overwrites the boot sector of "/bkp" or "/ext".
void wreck_volume(std::string_view volume);

/// Fails the case unless the host's fsck.exfat finds both volumes clean.
void expect_clean_volumes();

}  // namespace test
