/*
 * Acts out an update when the firmware jumps to the start of SRAM. `on_jump` checks the copied
 * image for its mark, and a temporary `Run` mounts the card, follows pointer, manifest and session
 * files, applies the wanted parts and writes the result file. The report is kept for `report`, and
 * a timer then resets the machine. Trouble before the parts are reached ends the run, while
 * trouble with one part is only added to the errors and the next part is still tried.
 */
#include "sim/stage/update_stage.h"

#include <cstdio>

#include "sim/chip/memory.h"
#include "sim/stage/card_files.h"
#include "sim/stage/json_text.h"
#include "sim/stage/tar_entries.h"
#include "targets/k21/chip/memory_map.h"

namespace sim {
namespace {

constexpr char kPointerPath[] = "/ext/.sys_update.txt";
constexpr char kSessionPath[] = "/ext/.update_session.json";
constexpr char kResultPath[] = "/ext/.update_result.json";
constexpr size_t kPointerLimit = 255;
constexpr size_t kJsonLimit = 64 * 1024;
constexpr size_t kImageLimit = 256 * 1024 * 1024;
constexpr uint32_t kManifestVersion = 1;

/// About what the real stage takes to write the images.
constexpr Time kApplyTime = 1s;

/// A part that the session file may name, and where the manifest keeps its path.
struct Part {
    const char* session_key;
    const char* manifest_key;
    const char* name;
};
constexpr Part kResources = {"do_update_resources", "updater_resources", "resources"};
constexpr Part kFirmware = {"do_update_u5_firmware", "updater_dfu", "firmware"};
constexpr Part kApplication = {"do_update_917_firmware", "updater_sil_fw", "coprocessor_firmware"};
constexpr Part kRadioStack = {"do_update_917_radio_stack", "updater_sil_radio_fw", "radio_stack"};

std::string trimmed(std::string_view text, std::string_view characters) {
    const size_t first = text.find_first_not_of(characters);
    if (first == text.npos) return {};
    // `first` exists, so the search from the end finds a character too, and the length is at least
    // 1.
    return std::string(text.substr(first, text.find_last_not_of(characters) - first + 1));
}

std::string_view text_of(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// Where an archive's entry goes below "/ext"; empty for one that would lead elsewhere.
std::string resource_path(std::string_view name) {
    std::string path = "/ext";
    while (!name.empty()) {
        const std::string_view component = name.substr(0, name.find('/'));
        // Drops the component and its slash; `min` covers the last component, which has no slash
        // behind it.
        name.remove_prefix(std::min(component.size() + 1, name.size()));
        // One ".." anywhere refuses the whole name, even "a/../b", which would stay inside. Empty
        // and "." components just vanish, so "./a//b" becomes "/ext/a/b".
        if (component == "..") return {};
        if (!component.empty() && component != ".") path.append("/").append(component);
    }
    return path == "/ext" ? std::string{} : path;
}

/// What one run found on the card, and what it did with it.
class Run {
public:
    Run(CardMemory& card, RadioFirmware& radio) : files_(card), radio_(radio) {}

    /// Applies what the card holds and leaves the outcome for the firmware, which reads it at its
    /// next start.
    Json::Value go() {
        Json::Value report = apply_all();
        // Without both volumes there is no place for the result, and the errors reach only the
        // returned report.
        if (files_.mounted()) {
            Json::Value result{Json::objectValue};
            result["manifest"] = report.get("manifest", "");
            result["errors"] = report.get("errors", Json::arrayValue);
            const std::string text = json_text(result);
            if (!files_.write(kResultPath, {text.begin(), text.end()})) {
                // Goes into the local report, as `report_` was moved from when `apply_all`
                // returned.
                report["errors"].append("cannot write the result file");
            }
        }
        return report;
    }

private:
    Json::Value apply_all() {
        if (!files_.mounted()) return fail("the card's volumes do not mount");
        const auto pointer = files_.read(kPointerPath, kPointerLimit);
        if (!pointer || pointer->empty()) return fail("no pointer file of 1 to 255 bytes");
        // The pointer's bytes are the path as they stand, with nothing trimmed.
        const std::string manifest_path{text_of(*pointer)};
        report_["manifest"] = manifest_path;

        const auto manifest_text = files_.read(manifest_path, kJsonLimit);
        const auto manifest = manifest_text ? parse_json(text_of(*manifest_text)) : std::nullopt;
        if (!manifest || !manifest->isObject()) return fail("no manifest at the pointer's path");
        const Json::Value& version = (*manifest)["version"];
        // Compared as a double, so 1 and 1.0 pass while 1.5 is refused instead of being cut to 1.
        if (!version.isNumeric() || version.asDouble() != kManifestVersion) {
            return fail("a manifest of another version");
        }
        manifest_ = *manifest;
        report_["update_name"] =
            manifest_["update_name"].isString() ? manifest_["update_name"] : "";
        // Part paths count from here: for "/ext/up/m.json" the folder is "/ext/up".
        folder_ = manifest_path.substr(0, manifest_path.rfind('/'));

        const auto session_text = files_.read(kSessionPath, kJsonLimit);
        const auto session = session_text ? parse_json(text_of(*session_text)) : std::nullopt;
        if (!session || !session->isObject()) return fail("no session file");
        session_ = *session;

        apply(kResources, [this](const auto& bytes, Json::Value& done) { unpack(bytes, done); });
        // Nothing is installed for the main firmware; `apply` still reads the file and records its
        // path, size and digest.
        apply(kFirmware, [](const auto&, Json::Value&) {});
        apply(kApplication,
              [this](const auto& bytes, Json::Value&) { radio_.install_application(bytes); });
        apply(kRadioStack, [this](const auto& bytes, Json::Value& done) {
            if (!radio_.install_radio_stack(bytes)) return error("the radio stack has no version");
            // Dereferenced only after the installation has succeeded; the branch above has
            // returned otherwise.
            done["version"] = *RadioFirmware::rps_version(bytes);
        });
        return std::move(report_);
    }

    Json::Value fail(const std::string& what) {
        error(what);
        return std::move(report_);
    }

    void error(const std::string& what) { report_["errors"].append(what); }

    /// The manifest's path of a part, below the manifest's folder; empty when it names none.
    std::string path_of(const Part& part) {
        const Json::Value& stored = manifest_[part.manifest_key];
        // Slashes go from both ends as well, so "/a.bin" below "/ext/up" gives "/ext/up/a.bin"
        // without a doubled slash.
        const std::string relative =
            stored.isString() ? trimmed(stored.asString(), " \t\r\n/") : "";
        return relative.empty() ? relative : folder_ + "/" + relative;
    }

    template <typename Applier>
    void apply(const Part& part, Applier applier) {
        const Json::Value& wanted = session_[part.session_key];
        // Only a JSON `true` selects a part. A missing key, a 1 or a "true" in quotes passes it
        // over without an error.
        if (!wanted.isBool() || !wanted.asBool()) return;
        const std::string path = path_of(part);
        if (path.empty()) return error(std::string(part.name) + " has no path in the manifest");
        const auto bytes = files_.read(path, kImageLimit);
        if (!bytes) return error("cannot read " + path);

        Json::Value done;
        done["path"] = path;
        done["size"] = Json::UInt64(bytes->size());
        done["sha256"] = sha256_text(*bytes);
        // The applier may add fields of its own to `done`, so it runs before `done` is copied into
        // the report. It tells of its failures through `error`, and the entry is recorded either
        // way.
        applier(*bytes, done);
        report_["applied"][part.name] = done;
    }

    void unpack(const std::vector<uint8_t>& archive, Json::Value& done) {
        const auto entries = read_tar(archive);
        if (!entries) return error("the resources are no tar archive");
        // The reference points into `done`, so nothing in the loop may replace `done["files"]`;
        // errors and skipped names go to `report_` instead.
        Json::Value& written = done["files"] = Json::arrayValue;
        for (const TarEntry& entry : *entries) {
            const std::string path = resource_path(entry.name);
            if (path.empty()) {
                // An entry such as "./", the archive's own root, also has no path but is nothing
                // to report; "../x" is listed as skipped.
                if (!trimmed(entry.name, "./").empty()) report_["skipped"].append(entry.name);
                continue;
            }
            if (entry.is_folder) continue;  // made on the way to the files
            if (!files_.write(path, entry.data)) {
                error("cannot write " + path);
                // One file that fails does not stop the rest, and `written` lists just those that
                // succeeded.
                continue;
            }
            written.append(path);
        }
    }

    CardFiles files_;
    RadioFirmware& radio_;
    Json::Value report_{Json::objectValue};
    Json::Value manifest_;
    Json::Value session_;
    std::string folder_;
};

}  // namespace

UpdateStage::UpdateStage(Machine& machine, CardMemory& card, RadioFirmware& radio)
    : machine_(machine),
      card_(card),
      radio_(radio),
      reset_timer_(machine.clock, [this] { machine_.reset(); }) {
    machine.core.jumped.listen([this](uint32_t vector_table) { on_jump(vector_table); });
    // Power lost while the reset is pending cancels it.
    machine.power_lost.listen([this] { reset_timer_.stop(); });
}

// Before the first run "runs" is 0 and "last" is null.
Json::Value UpdateStage::report() const {
    Json::Value report;
    report["runs"] = runs_;
    report["last"] = last_;
    return report;
}

void UpdateStage::on_jump(uint32_t vector_table) {
    // Jumps to any other vector table are none of the stage's business.
    if (vector_table != SRAM_BASE) return;
    const std::vector<uint8_t> head = memory::copy_out(SRAM_BASE, 8 + kStandInStageMark.size());
    // The first 8 bytes belong to the vector table, so the mark is compared from offset 8. Without
    // it the machine is reset at once, and `runs_` and `last_` stay as they were.
    if (text_of(head).substr(8) != kStandInStageMark) {
        fprintf(stderr, "zelpora-sim: the image at 0x%08x is no update stage; resetting\n",
                vector_table);
        machine_.reset();
        return;
    }

    ++runs_;
    // The temporary `Run` is gone at the end of this statement, and its `CardFiles` with it: the
    // volumes are unmounted and the card's memory finished before the reset is even scheduled.
    last_ = Run(card_, radio_).go();
    last_["time_ms"] = Json::Int64(machine_.clock.now() / 1ms);
    fprintf(stderr, "zelpora-sim: the update stage ran: %s\n", json_text(last_).c_str());
    // All the work is done by now; the delay only lets device time pass as if the images were
    // being written.
    reset_timer_.start(kApplyTime);
}

}  // namespace sim
