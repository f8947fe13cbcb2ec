// The amplifier and what it has played.
#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

// The header of a mono 16-bit PCM file. It is copied into the file byte for byte, so the fields
// must stay in this order and without padding, and the host must be little-endian as the format
// is.
struct [[gnu::packed]] WavHeader {
    char riff[4] = {'R', 'I', 'F', 'F'};
    uint32_t riff_size;
    char format[8] = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    uint32_t format_size = 16;
    uint16_t pcm = 1;
    uint16_t channels = 1;
    uint32_t sample_rate;
    uint32_t bytes_per_second;
    uint16_t bytes_per_frame = 2;
    uint16_t bits_per_sample = 16;
    char data[4] = {'d', 'a', 't', 'a'};
    uint32_t data_size;
};
static_assert(sizeof(WavHeader) == 44);

std::string wav_file(std::span<const int16_t> samples, uint32_t rate) {
    const uint32_t size = samples.size_bytes();
    // The RIFF size leaves out the first 8 bytes of the file. 100 samples take 200 bytes, which
    // gives 44 - 8 + 200 = 236.
    const WavHeader header = {
        .riff_size = uint32_t{sizeof(WavHeader)} - 8 + size,
        .sample_rate = rate,
        .bytes_per_second = rate * 2,
        .data_size = size,
    };
    std::string file(reinterpret_cast<const char*>(&header), sizeof(header));
    return file.append(reinterpret_cast<const char*>(samples.data()), size);
}

const Controls controls{[](Panel& panel, Device& device) {
    Amplifier& amplifier = device.board.amplifier;
    panel.property("amplifier_on", [&] { return amplifier.on(); });
    panel.property("audio_samples", [&] { return amplifier.samples_played(); });

    // `since` is an earlier value of "audio_samples", and leaves out what was played until then.
    panel.on("GET /audio.wav", [&](const HttpRequest& request) {
        const int64_t played = amplifier.samples_played();
        const std::deque<int16_t>& recording = amplifier.recording();
        // With 5000 samples played and `since` at 4200, the last 800 are wanted.
        const int64_t wanted = played - query_number(request, "since", 0, played, 0);
        // The recording may hold fewer samples than are wanted. The smaller number keeps the start
        // of the range inside it, and the copy then has the contiguous memory that a span needs,
        // which a deque does not offer.
        const std::vector<int16_t> samples(
            recording.end() - std::min<int64_t>(wanted, recording.size()), recording.end());
        return HttpResponse{200, "audio/wav", wav_file(samples, amplifier.sample_rate())};
    });
}};

}  // namespace
}  // namespace sim
