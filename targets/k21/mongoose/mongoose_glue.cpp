#include "targets/k21/mongoose/mongoose_glue.h"

#include <mongoose.h>

#include "lib/daxo/daxo.h"
#include "targets/k21/mbedtls/mbedtls_glue.h"

namespace {

constexpr char kColorReset[] = "\033[0m";
constexpr size_t kLogPieceSize = 128;

struct LevelStyle {
    char letter;
    const char* color;
};

constexpr LevelStyle kLevelStyles[] = {
    {' ', kColorReset},  {'E', "\033[0;31m"}, {'I', "\033[0;32m"},
    {'D', "\033[0;34m"}, {'T', "\033[0;35m"},
};

/// Hands text of any length to the log in few pieces.
class LogWriter {
public:
    ~LogWriter() { flush(); }

    void put(char character) {
        piece_[size_++] = character;
        if (size_ == sizeof piece_) flush();
    }

private:
    void flush() {
        if (size_ > 0) daxo_log_tx(piece_, std::exchange(size_, 0));
    }

    uint8_t piece_[kLogPieceSize];
    size_t size_ = 0;
};

/// A place in Mongoose that logs each time a peer does the same, such as a failed accept under a
/// storm of connections, logs once a second at most; its next line tells how many were left out.
class LogThrottle {
public:
    /// Whether the line that `function` logs at `line` now is to be written.
    bool admit(const char* function, int line, uint32_t now) {
        daxo::CriticalSection critical;
        Site* site = find(function, line);
        if (site->function == function && site->line == line && now - site->logged < kInterval) {
            ++site->left_out;
            return writing_ = false;
        }
        left_out_ = site->function == function && site->line == line ? site->left_out : 0;
        *site = {function, line, now, 0};
        return writing_ = true;
    }

    bool writing() const { return writing_; }

    /// How many lines of the place just admitted were left out before it.
    uint32_t left_out() const { return left_out_; }

private:
    static constexpr uint32_t kInterval = 1000;

    struct Site {
        const char* function;
        int line;
        uint32_t logged;
        uint32_t left_out;
    };

    /// The place's entry, or the one that it takes over.
    Site* find(const char* function, int line) {
        Site* oldest = &sites_[0];
        for (Site& site : sites_) {
            if (site.function == function && site.line == line) return &site;
            if (site.logged < oldest->logged) oldest = &site;
        }
        return oldest;
    }

    Site sites_[4]{};
    bool writing_ = true;
    uint32_t left_out_ = 0;
};

LogThrottle throttle;

}  // namespace

void mg_init_early() {
    // Any higher and Mongoose would log the beginning of each MQTT payload.
    mg_log_set(MG_LL_INFO);
    mbedtls_glue_init();
}

// Peers decide how far the buffers grow, and Mongoose copes with a refusal.
void* mg_calloc(size_t count, size_t size) {
    return mbedtls_glue_calloc(count, size);
}

void mg_free(void* pointer) {
    free(pointer);
}

// The tick count wraps after 49.7 days. The managers' polls see every wrap.
uint64_t mg_millis() {
    static uint64_t now;
    daxo::CriticalSection critical;
    now += daxo_get_tick() - static_cast<uint32_t>(now);
    return now;
}

bool mg_random(void* buffer, size_t size) {
    return mbedtls_glue_random(nullptr, static_cast<unsigned char*>(buffer), size) == 0;
}

void mg_log_prefix(int level, const char*, int line, const char* function) {
    if (!throttle.admit(function, line, daxo_get_tick())) return;
    const LevelStyle& style = kLevelStyles[level > 0 && level <= MG_LL_VERBOSE ? level : 0];
    LogWriter writer;
    mg_xprintf(daxo::thunk<&LogWriter::put>, &writer, "%lu %s[%c][Mongoose] %s%s:%d ",
               static_cast<unsigned long>(daxo_get_tick()), style.color, style.letter, kColorReset,
               function, line);
}

void mg_log(const char* format, ...) {
    if (!throttle.writing()) return;
    LogWriter writer;
    va_list arguments;
    va_start(arguments, format);
    mg_vxprintf(daxo::thunk<&LogWriter::put>, &writer, format, &arguments);
    va_end(arguments);
    if (throttle.left_out() > 0) {
        mg_xprintf(daxo::thunk<&LogWriter::put>, &writer, " (%lu more left out)",
                   static_cast<unsigned long>(throttle.left_out()));
    }
    writer.put('\r');
    writer.put('\n');
}
