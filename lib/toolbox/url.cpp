#include "lib/toolbox/url.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "lib/daxo/core/check.h"

namespace {

using std::string_view;

constexpr size_t kMaxPortDigits = 5;
constexpr string_view kUnescapedPunctuation = "-._~:/?#[]@!$&'()*+,;=%";

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_alphanumeric_or(string_view others, char c) {
    return is_letter(c) || is_digit(c) || others.find(c) != others.npos;
}

void append_lower_case(string_view text, std::string& out) {
    for (const char c : text) out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool encode_protocol(string_view text, std::string& out) {
    append_lower_case(text, out);
    return text.size() >= 2 && text.ends_with(':') &&
           std::all_of(text.begin(), text.end() - 1, is_letter);
}

bool encode_hostname(string_view text, std::string& out) {
    append_lower_case(text, out);
    return std::ranges::all_of(text, [](char c) { return is_alphanumeric_or("-._", c); });
}

bool encode_port(string_view text, std::string& out) {
    out += text;
    if (text.size() > kMaxPortDigits || !std::ranges::all_of(text, is_digit)) return false;
    return text.size() < kMaxPortDigits || text <= "65535";
}

bool encode_percent(string_view text, std::string& out) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_alphanumeric_or(kUnescapedPunctuation, c)) {
            out += c;
        } else {
            out += {'%', kDigits[byte >> 4], kDigits[byte & 0x0F]};
        }
    }
    return true;
}

struct Step {
    UrlPartId part;
    string_view delimiter;  ///< What introduces the part.
    bool (*encode)(string_view text, std::string& out);
    bool is_required = false;
    bool includes_delimiter = false;
    bool is_written_when_absent = false;
};

/// In the order in which they stand in a URL. Optional ones may be left out.
constexpr std::array kSteps = {
    Step{UrlPartIdProtocol, "", encode_protocol, true},
    Step{UrlPartIdHostname, "//", encode_hostname, true},
    Step{UrlPartIdPort, ":", encode_port},
    Step{UrlPartIdPathname, "/", encode_percent, false, true, true},
    Step{UrlPartIdSearch, "?", encode_percent, false, true},
    Step{UrlPartIdHash, "#", encode_percent, false, true},
};

struct Compound {
    UrlPartId part;
    UrlPartId first;
    UrlPartId last;
};

constexpr std::array kCompounds = {
    Compound{UrlPartIdHref, UrlPartIdProtocol, UrlPartIdHash},
    Compound{UrlPartIdRequest, UrlPartIdProtocol, UrlPartIdSearch},
    Compound{UrlPartIdOrigin, UrlPartIdProtocol, UrlPartIdPort},
    Compound{UrlPartIdHost, UrlPartIdHostname, UrlPartIdPort},
};

/// The text of each step, empty where it is absent.
using Pieces = std::array<string_view, kSteps.size()>;

bool split(string_view text, Pieces& pieces) {
    for (size_t step = 0, offset = 0; offset < text.size();) {
        size_t end = text.size();
        size_t next = kSteps.size();
        for (size_t later = step + 1; later < kSteps.size(); ++later) {
            const size_t found = text.find(kSteps[later].delimiter, offset);
            if (found < end) {
                end = found;
                next = later;
            }
            if (kSteps[later].is_required) break;
        }

        if (kSteps[step].includes_delimiter) offset -= kSteps[step].delimiter.size();
        if (offset == end) return false;
        pieces[step] = text.substr(offset, end - offset);

        if (next == kSteps.size()) break;
        step = next;
        offset = end + kSteps[next].delimiter.size();
    }
    return true;
}

}  // namespace

struct Url {
    Url() { clear(); }

    bool parse(string_view text) {
        // Built aside, because `text` may be a part of the previous URL.
        std::string normalized;
        std::array<StringSliceOffset, UrlPartIdMax> spans{};
        Pieces pieces;
        const bool is_valid = split(text, pieces) && encode(pieces, normalized, spans);
        clear();
        if (!is_valid) return false;

        for (const Compound& compound : kCompounds) {
            spans[compound.part] = {spans[compound.first].start, spans[compound.last].end};
        }
        source_ = std::move(normalized);
        for (size_t id = 0; id < parts_.size(); ++id) {
            string_slice_from_offset(&parts_[id], &spans[id], source_.c_str());
        }
        return true;
    }

    const StringSlice& part(UrlPartId id) const { return parts_[id]; }

private:
    static bool encode(const Pieces& pieces, std::string& out,
                       std::array<StringSliceOffset, UrlPartIdMax>& spans) {
        for (size_t index = 0; index < kSteps.size(); ++index) {
            const Step& step = kSteps[index];
            string_view piece = pieces[index];
            if (piece.empty() && step.is_required) return false;
            if (piece.empty() && step.is_written_when_absent) piece = step.delimiter;

            if (!piece.empty() && !step.includes_delimiter) out += step.delimiter;
            const size_t start = out.size();
            if (!piece.empty() && !step.encode(piece, out)) return false;
            spans[step.part] = {start, out.size()};
        }
        return true;
    }

    void clear() {
        source_.clear();
        for (StringSlice& slice : parts_) string_slice_reset(&slice);
    }

    std::string source_;
    std::array<StringSlice, UrlPartIdMax> parts_;
};

Url* url_alloc() {
    return new Url;
}

void url_free(Url* instance) {
    daxo_check(instance);
    delete instance;
}

bool url_parse(Url* instance, const char* source_str) {
    daxo_check(instance && source_str);
    return instance->parse(source_str);
}

const StringSlice* url_get_part(const Url* instance, UrlPartId part_id) {
    daxo_check(instance && part_id < UrlPartIdMax);
    return &instance->part(part_id);
}
