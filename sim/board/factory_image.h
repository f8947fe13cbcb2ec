#pragma once

#include <cstdint>
#include <filesystem>

namespace sim {

/// The size of the card that the factory fits: 4 GiB.
inline constexpr uint32_t kCardSectors = 8 * 1024 * 1024;

/// Makes `image` a copy of the "factory.img" that the build put beside this program, unless it
/// exists. The copy is as sparse as the original.
void install_factory_image(const std::filesystem::path& image);

/// Writes `size` bytes of `from`, from `offset` on, to a new file with the same holes.
void copy_sparsely(const std::filesystem::path& from, const std::filesystem::path& to,
                   uint64_t offset, uint64_t size);

}  // namespace sim
