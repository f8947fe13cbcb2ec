#include "tests/unit/applications/system/updater/bundles.h"

#include "targets/k21/daxo_hal/daxo_hal_version.h"
#include "tests/unit/harness/volumes.h"

namespace test {

namespace {

constexpr char kBundler[] = R"(
import io, json, sys, tarfile, zlib
target, overrides, extra, compression = int(sys.argv[1]), json.loads(sys.argv[2]), json.loads(sys.argv[3]), sys.argv[4]
stage = b"\x00\x00\x02\x20stage image" * 8
manifest = {"version": 1, "target": target, "updater_stage": "stage.bin",
            "updater_stage_crc32": zlib.crc32(stage), "updater_dfu": "firmware.bin",
            "update_name": "test", "security_flags": 0}
manifest.update(overrides)
files = [("update.json", json.dumps(manifest).encode()), ("stage.bin", stage),
         ("firmware.bin", b"main image")]
files += [(name, bytes.fromhex(data)) for name, data in extra.items()]
with tarfile.open("bundle.tar", "w:" + compression, format=tarfile.USTAR_FORMAT) as tar:
    for name, data in files:
        info = tarfile.TarInfo(name)
        info.size = len(data)
        tar.addfile(info, io.BytesIO(data))
)";

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string{"'\\''"} : std::string{c};
    return out + "'";
}

}  // namespace

std::string radio_image_hex(bool is_other) {
    // "91a.2.3.1.4.0.7": chip 9, ROM 0x1a, major 2, minor 3, security 1, patch 4, customer 0,
    // build 7.
    std::string header(48 * 2, '0');
    header.replace(12 * 2, 8, is_other ? "08010302" : "07010302");
    header.replace(44 * 2, 8, "04001a09");
    return header;
}

Bundle make_bundle(const std::string& manifest, const std::string& extra_files,
                   const std::string& compression) {
    const HostFolder folder;
    folder.write("bundler.py", kBundler);
    folder.run("/usr/bin/python3 bundler.py " + std::to_string(daxo_hal_version_get_hw_target()) +
               " " + quoted(manifest) + " " + quoted(extra_files) + " " + quoted(compression));
    return {folder.run("cat bundle.tar"), folder.run("sha256sum bundle.tar | head -c 64")};
}

std::string serve_on_device(const std::string& name, const std::string& bytes) {
    write_file(kServedFolder + name, bytes);
    return "http://127.0.0.1/" + name;
}

}  // namespace test
