#include "applications/services/audio/audio.h"

#include <mongoose.h>

#include <charconv>
#include <cmath>

#include "applications/services/web_server/connection_context.h"
#include "applications/services/web_server/http_api/modules.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "HttpAudio";
constexpr char kUserFolder[] = "/ext/user_assets/";
constexpr char kStockFolder[] = "/ext/apps_assets/shared/sounds/";
constexpr char kVolumeSound[] = "/ext/apps_assets/shared/sounds/volume_change.snd";
constexpr daxo::Milliseconds kStopTimeout = 30s;
constexpr unsigned kFullVolume = 100;

/// The file that a request names, or why it names none.
struct Sound {
    std::string path;
    const char* error;
};

Sound checked(std::string path, const char* error) {
    const bool is_sane = mg_path_is_sane(mg_str(path.c_str()));
    return {std::move(path), is_sane ? nullptr : error};
}

constexpr JsonMember kSoundMembers[] = {
    {"application_name", JsonType::String},
    {"path", JsonType::String},
    {"stock_path", JsonType::String},
};
/// By `kSoundMembers`: a value of another type names no file, as a wrong text would not.
constexpr const char* kMistypedErrors[] = {"Missing application_name", "Invalid path",
                                           "Wrong file name"};

Sound find_sound(const cJSON* body) {
    if (const JsonMember* mistyped = json_find_mistyped(body, kSoundMembers)) {
        return {{}, kMistypedErrors[mistyped - kSoundMembers]};
    }
    const auto text = [&](const char* key) {
        return cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(body, key));
    };
    const char* application = text("application_name");
    const char* path = text("path");
    const char* stock_path = text("stock_path");

    if (!application) return {{}, "Missing application_name"};
    if (path && stock_path) return {{}, "Both path and stock_path are defined"};
    if (path) return checked(std::string{kUserFolder} + application + "/" + path, "Invalid path");
    if (!stock_path) return {{}, "Missing path or stock_path"};

    const char* slash = strrchr(stock_path, '/');
    if (!slash || slash[1] == '\0') return {{}, "Wrong file name"};
    return checked(std::string{kStockFolder} + (slash + 1), "Wrong file name");
}

/// The service says yes to any file that it has to put off, so the file is looked at first.
bool play_file(const char* path) {
    return http_file_is_readable(path) && audio_play_file(daxo::Record<Audio>{RECORD_AUDIO}, path);
}

void play(const HttpRequest& request) {
    const Sound sound = find_sound(request.json(kHttpFlatBodyDepth));
    if (sound.error) return http_reply_error(request.conn, 400, sound.error);
    if (play_file(sound.path.c_str())) return http_reply_ok(request.conn);
    http_reply_error(request.conn, 404, "Failed to play audio");
}

/// Answers once the sound has faded out.
class PendingStop : public ConnectionContext {
public:
    bool stop() { return audio_stop(audio_); }

private:
    void on_audio_event(const AudioEvent& event) {
        if (event == AudioEventPlayEnd) wake();
    }

    void on_wakeup(mg_connection* conn) override { http_reply_ok(conn, HttpAfter::Close); }

    void on_timeout(mg_connection* conn) override {
        http_reply_error(conn, 503, "Audio stop timeout", HttpAfter::Close);
    }

    daxo::Record<Audio> audio_{RECORD_AUDIO};
    daxo::Subscription<AudioEvent> subscription_{audio_get_pubsub(audio_),
                                                 daxo::bind<&PendingStop::on_audio_event>(this)};
};

void stop(const HttpRequest& request) {
    auto& pending = http_attach<PendingStop>(request);
    if (!pending.stop()) return http_reply_error(request.conn, 410, "No audio is playing");
    pending.set_timeout(kStopTimeout);
}

void get_volume(const HttpRequest& request) {
    const float volume = audio_get_volume(daxo::Record<Audio>{RECORD_AUDIO});
    http_reply_jsonf(request.conn, "{\"volume\":%ld}\n", std::lround(volume * kFullVolume));
}

std::optional<unsigned> read_volume(const HttpRequest& request) {
    const std::string text = request.query("volume", 4).value_or("");
    const char* end = text.data() + text.size();
    unsigned volume = 0;
    const auto [rest, error] = std::from_chars(text.data(), end, volume);
    if (error != std::errc{} || rest != end || volume > kFullVolume) return std::nullopt;
    return volume;
}

void set_volume(const HttpRequest& request) {
    const auto volume = read_volume(request);
    const auto silent = request.has_query("silent") ? request.query("silent", 1) : "0";
    if (!volume || (silent != "0" && silent != "1")) return http_reply_bad_request(request.conn);

    audio_set_volume(daxo::Record<Audio>{RECORD_AUDIO}, static_cast<float>(*volume) / kFullVolume);
    DAXO_LOG_D(kTag, "HTTP Volume = %u", *volume);
    if (silent == "0") play_file(kVolumeSound);
    http_reply_ok(request.conn);
}

bool on_play(HttpRequest& request) {
    if (!request.path.empty()) return false;
    request.method == HttpMethodPost ? play(request) : stop(request);
    return true;
}

bool on_volume(HttpRequest& request) {
    if (!request.path.empty()) return false;
    request.method == HttpMethodGet ? get_volume(request) : set_volume(request);
    return true;
}

constexpr HttpHandler kHandlers[] = {
    {"play", HttpMethodPost | HttpMethodDelete, on_play},
    {"volume", HttpMethodGet | HttpMethodPost, on_volume},
};

}  // namespace

bool http_api_audio_callback(HttpRequest& request) {
    return http_handle_request(request, kHandlers);
}
