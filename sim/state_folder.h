#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sim {

/// Where a device keeps what outlives the simulator. Each model keeps a file of its own there, and
/// makes it factory-fresh when it is missing. One simulator at a time may use a folder.
class StateFolder {
public:
    explicit StateFolder(std::filesystem::path folder);

    std::filesystem::path path(std::string_view name) const { return folder_ / name; }

    std::optional<std::string> load(std::string_view name) const;

    /// False, with `bytes` untouched, unless the file has just that size.
    bool load(std::string_view name, std::span<uint8_t> bytes) const;

    /// Replaces the file in one step.
    void save(std::string_view name, std::string_view bytes) const;
    void save(std::string_view name, std::span<const uint8_t> bytes) const;

private:
    std::filesystem::path folder_;
};

}  // namespace sim
