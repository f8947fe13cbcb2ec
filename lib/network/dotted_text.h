#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "lib/daxo/core/string.h"

/// An IPv4 address in a settings file, for `setting::custom`: any type of four bytes in network
/// order. Stricter than lwIP's parser, which also takes octal, hex and fewer than four numbers.
struct DottedText {
    using Bytes = std::array<uint8_t, 4>;

    template <typename Address>
    static bool serialize(const Address& address, DaxoString* text) {
        const auto bytes = std::bit_cast<Bytes>(address);
        daxo_string_printf(text, "%hhu.%hhu.%hhu.%hhu", bytes[0], bytes[1], bytes[2], bytes[3]);
        return true;
    }

    template <typename Address>
    static bool deserialize(const char* text, Address& address) {
        const char* const end = text + strlen(text);
        Bytes bytes;
        for (uint8_t& byte : bytes) {
            const auto [behind, error] = std::from_chars(text, end, byte);
            const char separator = &byte == &bytes.back() ? '\0' : '.';
            if (error != std::errc{} || *behind != separator) return false;
            text = behind + 1;
        }
        address = std::bit_cast<Address>(bytes);
        return true;
    }
};
