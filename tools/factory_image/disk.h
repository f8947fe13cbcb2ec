/// An image file as FatFs's one physical drive.
#pragma once

#include <cstdint>

// Both return false with `errno` set.

bool disk_open(const char* path);

/// Starts from a blank card, which takes up no room.
bool disk_create(const char* path, uint32_t sectors);
