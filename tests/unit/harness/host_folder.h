#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test {

/// A temporary folder on the host, in which real tools make and judge a case's data.
class HostFolder {
public:
    HostFolder();
    HostFolder(const HostFolder&) = delete;
    ~HostFolder();

    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& name, std::string_view content) const;

    /// Runs a shell command in the folder and returns its output; a failure fails the case. The
    /// tools that the build makes are on its path.
    std::string run(const std::string& command) const;

private:
    std::filesystem::path path_;
};

/// Bytes that do not compress, the same on every run.
std::string random_bytes(size_t size, unsigned seed = 1);

}  // namespace test
