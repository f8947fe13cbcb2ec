/*
 * Reads HTTP response heads and keeps header lists that can be searched and edited.
 * http_response_parse checks the status line and yields slices into the caller's data; its headers
 * slice has the form that http_headers_parse turns into a list of owned strings. That parser is a
 * state machine that remembers offsets and copies text only once a line is complete. Lookup and
 * replacement share one backward search, so both act on the latest of several equal keys.
 */
#include "lib/http_message/http_headers.h"

#include <strings.h>

#include <array>
#include <cstring>

#include "lib/daxo/core/check.h"

namespace {

enum ParseState : uint8_t {
    ParseStateKey,
    ParseStateColon,
    ParseStateValue,
    ParseStateValueSpace,
    ParseStateNewline,
};

constexpr std::array<const char*, 6> kNormalizedMethods{"GET",    "POST", "PUT",
                                                        "DELETE", "HEAD", "OPTIONS"};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

/// Bytes below the space that no line of a head holds; a tab is a blank, CR and LF end lines.
bool is_control(char c) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and count
    // as controls.
    return static_cast<unsigned char>(c) < ' ' && c != '\t' && c != '\r' && c != '\n';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_alnum(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

daxo::String slice(const char* data, size_t begin, size_t end) {
    daxo::String text;
    daxo_string_set_strn(text, data + begin, end - begin);
    return text;
}

HttpHeader* find_last(HttpHeaders* list, const char* key) {
    for (auto item = list->items.rbegin(); item != list->items.rend(); ++item) {
        // The pointer leads into the vector, so it holds only until the list is next parsed,
        // appended to or freed.
        if (strcasecmp(item->key.c_str(), key) == 0) return &*item;
    }
    return nullptr;
}

}  // namespace

HttpHeaders* http_headers_alloc() {
    return new HttpHeaders;
}

void http_headers_free(HttpHeaders* list) {
    delete list;
}

bool http_headers_parse(HttpHeaders* list, const char* data, size_t len) {
    daxo_check(list && data);
    list->items.clear();
    ParseState state = ParseStateKey;
    size_t key_begin = 0;
    size_t key_end = 0;
    size_t value_begin = 0;
    size_t value_end = 0;
    for (size_t i = 0; i < len; ++i) {
        const char c = data[i];
        // A header is text: a NUL would cut a key or value short wherever it is read as a C
        // string, and an escape would reach whatever the script writes the value into.
        if (is_control(c)) return false;
        switch (state) {
        case ParseStateKey:
            // A CR at the very start of a line marks the empty line that ends the block; whatever
            // follows it is not looked at.
            if (c == '\r' && i == key_begin) return true;
            if (c == ':') {
                if (i == key_begin) return false;
                key_end = i;
                state = ParseStateColon;
            } else if (is_space(c)) {
                // Blanks are refused here too, so neither "Key : value" nor a continuation line
                // that starts with a blank gets through.
                return false;
            }
            break;
        case ParseStateColon:
            if (is_blank(c)) break;
            if (c == '\r') {
                // Nothing but blanks followed the colon. Both ends meet at the CR, which gives an
                // empty value.
                value_begin = value_end = i;
                state = ParseStateNewline;
            } else if (is_space(c)) {
                return false;
            } else {
                value_begin = i;
                state = ParseStateValue;
            }
            break;
        case ParseStateValue:
            // A line ends with CR LF only: a value that held a bare LF would pass it on to
            // whatever the script writes the value into.
            if (c == '\n') return false;
            if (is_blank(c)) {
                // A possible end, kept only if nothing but blanks follows before the CR. In "X: a
                // b " the value begins at 3; the blank at 4 sets the end to 4, "b" returns to the
                // value state, and the blank at 6 moves the end to 6. The slice from 3 to 6 is "a
                // b".
                value_end = i;
                state = ParseStateValueSpace;
            } else if (c == '\r') {
                value_end = i;
                state = ParseStateNewline;
            }
            break;
        case ParseStateValueSpace:
            if (c == '\n') return false;
            if (c == '\r') {
                state = ParseStateNewline;
            } else if (!is_blank(c)) {
                state = ParseStateValue;
            }
            break;
        case ParseStateNewline:
            if (c != '\n') return false;
            // The header is stored only when the LF arrives, so a line that the data cuts short
            // never enters the list.
            list->items.push_back(
                {slice(data, key_begin, key_end), slice(data, value_begin, value_end)});
            key_begin = i + 1;
            state = ParseStateKey;
            break;
        }
    }
    return true;
}

size_t http_headers_get_count(const HttpHeaders* list) {
    daxo_check(list);
    return list->items.size();
}

const HttpHeader* http_headers_get_by_index(const HttpHeaders* list, size_t index) {
    daxo_check(list && index < list->items.size());
    return &list->items[index];
}

const HttpHeader* http_headers_get(const HttpHeaders* list, const char* key) {
    daxo_check(list && key);
    // The cast only lets the search be shared with http_headers_set; nothing is written, and the
    // result is const again.
    return find_last(const_cast<HttpHeaders*>(list), key);
}

void http_headers_set(HttpHeaders* list, const char* key, const char* value) {
    daxo_check(list && key && value);
    // Earlier headers with the same key stay: setting "a" in a list of "A", "B", "A" changes the
    // third item alone.
    if (HttpHeader* found = find_last(list, key)) {
        daxo_string_set_str(found->key, key);
        daxo_string_set_str(found->value, value);
        return;
    }
    list->items.push_back({daxo::String{key}, daxo::String{value}});
}

bool http_method_is_valid(const char* method) {
    daxo_check(method);
    if (!*method) return false;
    for (const char* c = method; *c; ++c) {
        if (!is_alnum(*c)) return false;
    }
    return true;
}

void http_method_normalize(char* method) {
    daxo_check(method);
    for (const char* name : kNormalizedMethods) {
        if (strcasecmp(method, name) == 0) {
            // The match has the same length, so the text is overwritten in place and its
            // terminator stays. Other methods, such as "patch", keep their case.
            memcpy(method, name, strlen(name));
            return;
        }
    }
}

void http_response_init(HttpResponse* response) {
    response->status = 0;
    string_slice_reset(&response->status_text);
    string_slice_reset(&response->headers);
}

bool http_response_parse(HttpResponse* response, const char* data, size_t len) {
    daxo_check(response && data);
    // "HTTP/1.1 200 " takes 13 bytes and CR LF two more. Testing this first keeps the fixed
    // indexes below within the data.
    constexpr size_t kShortest = 15;
    if (len < kShortest || strncmp(data, "HTTP/", 5) != 0 || !is_digit(data[5]) || data[6] != '.' ||
        !is_digit(data[7]) || data[8] != ' ' || !is_digit(data[9]) || !is_digit(data[10]) ||
        !is_digit(data[11]) || data[12] != ' ') {
        return false;
    }
    response->status =
        static_cast<uint32_t>((data[9] - '0') * 100 + (data[10] - '0') * 10 + (data[11] - '0'));
    const auto* cr = static_cast<const char*>(memchr(data + 13, '\r', len - 13));
    // The first CR has to be followed by an LF that still lies inside the data.
    if (!cr || static_cast<size_t>(cr - data) + 1 >= len || cr[1] != '\n') return false;
    response->status_text = {data + 13, static_cast<size_t>(cr - data) - 13};
    // For "HTTP/1.1 200 OK" the CR is at 15, so the reason is 15 - 13 = 2 bytes long and the
    // headers begin at 17.
    const size_t headers_begin = static_cast<size_t>(cr - data) + 2;
    response->headers = {data + headers_begin, len - headers_begin};
    return true;
}
