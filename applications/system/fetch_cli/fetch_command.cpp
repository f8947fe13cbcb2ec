// The "fetch" command: one HTTP(S) request, its body printed or written to a file.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "applications/services/storage/storage.h"
#include "lib/cli/command.h"
#include "lib/cli/interrupt_watcher.h"
#include "lib/daxo/daxo.h"
#include "lib/fetch/fetch.h"
#include "lib/storage_utils/temp_file.h"
#include "lib/toolbox/argparse.h"

namespace {

constexpr char kTag[] = "FetchCli";
constexpr char kOptions[] = "o:d:H:X:a:C:K:kv";
constexpr size_t kBarLength = 20;
constexpr size_t kBytesUnitLimit = 2048;

struct FetchCliParams {
    FetchRequest request{};
    daxo::String url_store;
    daxo::String output_path;
    bool has_output_path = false;
    bool is_full_output = false;
    const char* error = nullptr;  // the first argument error
};

struct FetchCli {
    daxo::Owned<Fetch, fetch_free> fetch{fetch_alloc()};
    daxo::Record<Storage> storage{RECORD_STORAGE};
    daxo::Owned<TempFile, temp_file_free> output_file{temp_file_alloc(storage)};
    bool has_output_file = false;
    size_t progress_len = 0;
    bool is_error = false;
};

void print_usage() {
    printf("Usage:\r\n"
           "\tfetch [options] <url>\r\n"
           "Options:\r\n"
           "\t-o Output file path\r\n"
           "\t-d HTTP POST/PUT data\r\n"
           "\t-H Custom header(s)\r\n"
           "\t-X Request method\r\n"
           "\t-k (TLS) Ignore server certificate\r\n"
           "\t-a (TLS) Client auth type (\"none\" (default), \"device\" or \"cert\")\r\n"
           "\t-C (TLS) Custom client certificate file path\r\n"
           "\t-K (TLS) Custom client private key file path\r\n"
           "\t-v Enable full output\r\n");
}

void print_error_and_usage(const char* message) {
    printf("Error: %s\r\n", message);
    print_usage();
}

void on_option(char opt, const char* optarg, void* context) {
    auto* params = static_cast<FetchCliParams*>(context);
    FetchRequest& request = params->request;
    TlsClientCertInfo& client = request.tls_config.client_cert_info;
    switch (opt) {
    case 0: daxo_string_set_str(params->url_store, optarg); break;
    case 'o':
        daxo_string_set_str(params->output_path, optarg);
        params->has_output_path = true;
        break;
    case 'd':
        request.body.data = reinterpret_cast<const uint8_t*>(optarg);
        request.body.length = uint32_t(strlen(optarg));
        break;
    case 'H':
        // Those beyond the client's limit are left out.
        if (request.headers.count < kFetchMaxHeaders) {
            request.headers.data[request.headers.count++] = optarg;
        }
        break;
    case 'X': request.method = optarg; break;
    case 'k': request.tls_config.is_server_cert_ignored = true; break;
    case 'a':
        if (strcmp(optarg, "none") == 0) {
            client.type = TlsClientCertTypeNone;
        } else if (strcmp(optarg, "device") == 0) {
            client.type = TlsClientCertTypeDevice;
        } else if (strcmp(optarg, "cert") == 0) {
            client.type = TlsClientCertTypeCustom;
        } else {
            client.type = TlsClientCertTypeInvalid;
        }
        break;
    case 'C': client.paths.certificate = optarg; break;
    case 'K': client.paths.private_key = optarg; break;
    case 'v': params->is_full_output = true; break;
    default: break;
    }
}

/// The message of the first thing wrong with the request, or null.
const char* validate(FetchCliParams& params, Storage* storage) {
    if (daxo_string_empty(params.url_store)) return "No URL specified";
    const TlsConfig& tls = params.request.tls_config;
    switch (tls_config_validate(&tls)) {
    case TlsConfigValidationStatusOk: break;
    case TlsConfigValidationStatusInvalidType: return "Invalid client auth type";
    case TlsConfigValidationStatusClientCertNotSpecified: return "No certificate file specified";
    case TlsConfigValidationStatusPrivateKeyNotSpecified: return "No private key file specified";
    default: return "Unknown TLS error";
    }
    if (tls.client_cert_info.type == TlsClientCertTypeCustom) {
        const TlsClientCertPaths& paths = tls.client_cert_info.paths;
        if (storage_common_stat(storage, paths.certificate, nullptr) != FSE_OK) {
            return "Certificate file does not exist";
        }
        if (storage_common_stat(storage, paths.private_key, nullptr) != FSE_OK) {
            return "Private key file does not exist";
        }
    }
    return nullptr;
}

/// Puts "http://" in front of a URL that names no scheme.
void adjust_url(FetchCliParams& params) {
    const std::string_view url = params.url_store.view();
    if (url.starts_with("http://") || url.starts_with("https://")) return;
    DAXO_LOG_D(kTag, "No protocol prefix given, assuming http");
    const daxo::String adjusted{daxo_string_alloc_printf("http://%s", params.url_store.c_str())};
    daxo_string_set(params.url_store, adjusted);
}

/// Printable bytes as they are, with a CR behind each LF; any other byte as "\x" and two digits.
void print_escaped(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = data[i];
        if (byte < 0x80 && (isalnum(byte) || ispunct(byte) || isspace(byte))) {
            putchar(byte);
            if (byte == '\n') putchar('\r');
        } else {
            printf("\\x%02x", byte);
        }
    }
    fflush(stdout);
}

void on_head(const char* head, size_t size, void*) {
    print_escaped(reinterpret_cast<const uint8_t*>(head), size);
}

void on_body_printed(const uint8_t* data, size_t size, void*) {
    print_escaped(data, size);
}

void on_body_written(const uint8_t* data, size_t size, void* context) {
    auto* cli = static_cast<FetchCli*>(context);
    if (size == 0) {
        DAXO_LOG_W(kTag, "No data received for file write");
        return;
    }
    if (!temp_file_write(cli->output_file, data, size)) {
        cli->is_error = true;
        fetch_stop(cli->fetch);
    }
}

void on_error(const char* message, void* context) {
    auto* cli = static_cast<FetchCli*>(context);
    printf("Error: %s\r\n", message);
    cli->is_error = true;
}

void on_progress(const FetchProgress* progress, void* context) {
    auto* cli = static_cast<FetchCli*>(context);
    const double speed = progress->speed_bytes_per_sec / 1024.0;
    int length;
    if (progress->has_total_download_size) {
        const bool in_bytes = progress->total_download_size <= kBytesUnitLimit;
        const size_t divisor = in_bytes ? 1 : 1024;
        const size_t received = progress->received_download_size / divisor;
        const size_t total = progress->total_download_size / divisor;
        // An empty body, or one below a unit, is complete.
        const size_t percent = total == 0 ? 100 : received * 100 / total;
        const size_t filled = total == 0 ? kBarLength : received * kBarLength / total;
        char bar[kBarLength + 1];
        for (size_t i = 0; i < kBarLength; ++i) bar[i] = i < filled ? '=' : ' ';
        bar[kBarLength] = '\0';
        const char* unit = in_bytes ? "B" : "KiB";
        length = printf("\rDownloaded: %3zu%% [%s] %8.2f KiB/s, %zu %s/%zu %s", percent, bar, speed,
                        received, unit, total, unit);
    } else {
        length = printf("\rDownloaded: %8.2fKiB/s, %zuKiB/?KiB", speed,
                        progress->received_download_size / 1024);
    }
    const size_t printed = length > 0 ? size_t(length) : 0;
    for (size_t i = printed; i < cli->progress_len; ++i) putchar(' ');
    cli->progress_len = printed;
    fflush(stdout);
}

}  // namespace

void fetch_cli_command(PipeSide* pipe, DaxoString* args, void*) {
    FetchCliParams params;
    tls_config_init(&params.request.tls_config);
    if (!parse_args(args, kOptions, on_option, &params)) {
        return print_error_and_usage("Invalid arguments");
    }
    FetchCli cli;
    if (const char* error = validate(params, cli.storage)) return print_error_and_usage(error);
    adjust_url(params);
    params.request.url = params.url_store.c_str();

    FetchCallbacks callbacks{.context = &cli,
                             .on_head = params.is_full_output ? on_head : nullptr,
                             .on_data = on_body_printed,
                             .on_error = on_error};
    if (params.has_output_path) {
        if (!temp_file_create(cli.output_file, params.output_path.c_str())) {
            printf("Error: %s\r\n", "Failed to open output file for writing");
            return;
        }
        cli.has_output_file = true;
        callbacks.on_data = on_body_written;
        callbacks.on_progress = on_progress;
    }
    fetch_set_callbacks(cli.fetch, callbacks);

    FetchStatus status;
    {
        const CliInterruptWatcher watcher{
            pipe, {[](void* fetch) { fetch_stop(static_cast<Fetch*>(fetch)); }, cli.fetch}};
        status = fetch_run(cli.fetch, &params.request);
    }
    if (status != FetchStatusOk) cli.is_error = true;
    if (cli.has_output_file) {
        if (cli.is_error) {
            temp_file_remove(cli.output_file);
        } else {
            printf("\r\n");
        }
    }
}
