/// Update bundles and directories made on the host, for the updater's cases.
#pragma once

#include <string>

#include "tests/unit/harness/host_folder.h"

namespace test {

/// Where the device's own web server serves files from, as "http://127.0.0.1/<name>".
inline constexpr char kServedFolder[] = "/ext/apps_assets/web_server/www/";

struct Bundle {
    std::string bytes;
    std::string sha256;
};

/// A tar with "update.json", a stage and a main image. `manifest` is JSON whose keys replace
/// those of a sound manifest for this board; `extra_files` is a JSON object of more members, by
/// name, with their bytes in hex; `compression` is "" or "gz".
Bundle make_bundle(const std::string& manifest = "{}", const std::string& extra_files = "{}",
                   const std::string& compression = "");

/// An RPS image whose header carries the version that the simulated co-processor reports, or,
/// with `is_other`, one that differs in its build. In hex, for `extra_files`.
std::string radio_image_hex(bool is_other = false);

/// Serves `bytes` at "http://127.0.0.1/<name>" and returns that address.
std::string serve_on_device(const std::string& name, const std::string& bytes);

}  // namespace test
