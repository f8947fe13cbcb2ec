#include "lib/print/decimal.h"

#include <algorithm>
#include <bit>

namespace print {
namespace {

constexpr int kDigitsPerWord = 9;
constexpr uint32_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                     100000, 1000000, 10000000, 100000000, 1000000000};
constexpr uint32_t kWordBase = kPowersOfTen[kDigitsPerWord];

constexpr int kMantissaBits = 52;
constexpr int kExponentBias = 1023;

}  // namespace

void ExactDigits::load(double value) {
    // value = mantissa * 2^shift
    const auto bits = std::bit_cast<uint64_t>(value);
    const int biased = static_cast<int>(bits >> kMantissaBits);
    const uint64_t hidden_bit = uint64_t{1} << kMantissaBits;
    const uint64_t mantissa = (bits & (hidden_bit - 1)) | (biased > 0 ? hidden_bit : 0);
    const int shift = std::max(biased, 1) - kExponentBias - kMantissaBits;
    const int fraction_bits = mantissa == 0 ? 0 : std::max(-shift, 0);

    std::fill_n(words_, kWords, 0);
    integer_words_ = 0;
    const uint64_t integer = fraction_bits < 64 ? mantissa >> fraction_bits : 0;
    for (uint64_t rest = integer; rest > 0; rest /= kWordBase) {
        words_[integer_words_++] = static_cast<uint32_t>(rest % kWordBase);
    }
    for (int left = shift; left > 0; left -= 29) multiply_integer(1u << std::min(left, 29));

    // The binary point goes above the top word, so that a digit is what a multiplication carries
    // out.
    fraction_words_ = (fraction_bits + 31) / 32;
    const uint64_t fraction = integer > 0 ? mantissa - (integer << fraction_bits) : mantissa;
    const int padding = fraction_words_ * 32 - fraction_bits;
    const uint64_t upper = fraction >> (32 - padding);
    const uint64_t parts[] = {fraction << padding, upper, upper >> 32};
    for (int i = 0; i < std::min(fraction_words_, 3); ++i) {
        words_[integer_words_ + i] = static_cast<uint32_t>(parts[i]);
    }

    integer_digits_left_ = first_digit_ = exponent_ = 0;
    if (integer_words_ > 0) {
        int top_digits = 1;
        while (words_[integer_words_ - 1] >= kPowersOfTen[top_digits]) ++top_digits;
        integer_digits_left_ = (integer_words_ - 1) * kDigitsPerWord + top_digits;
        exponent_ = integer_digits_left_ - 1;
    } else if (mantissa != 0) {
        for (; first_digit_ == 0; --exponent_) first_digit_ = next_fraction_digit();
    }
}

void ExactDigits::multiply_integer(uint32_t factor) {
    uint64_t carry = 0;
    for (int i = 0; i < integer_words_; ++i) {
        carry += uint64_t{words_[i]} * factor;
        words_[i] = static_cast<uint32_t>(carry % kWordBase);
        carry /= kWordBase;
    }
    if (carry > 0) words_[integer_words_++] = static_cast<uint32_t>(carry);
}

int ExactDigits::next_fraction_digit() {
    uint64_t carry = 0;
    for (int i = integer_words_; i < integer_words_ + fraction_words_; ++i) {
        carry += uint64_t{words_[i]} * 10;
        words_[i] = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
    return static_cast<int>(carry);
}

int ExactDigits::next() {
    if (const int digit = first_digit_) {
        first_digit_ = 0;
        return digit;
    }
    if (integer_digits_left_ == 0) return next_fraction_digit();

    --integer_digits_left_;
    uint32_t& word = words_[integer_digits_left_ / kDigitsPerWord];
    const uint32_t unit = kPowersOfTen[integer_digits_left_ % kDigitsPerWord];
    const uint32_t digit = word / unit;
    word %= unit;
    return static_cast<int>(digit);
}

bool ExactDigits::only_zeros_left() const {
    return first_digit_ == 0 && std::all_of(words_, words_ + integer_words_ + fraction_words_,
                                            [](uint32_t word) { return word == 0; });
}

// A dry run over the digits finds how far a carry reaches; then they are produced again.
void RoundedDigits::round(int count) {
    if (count < 0) return;

    int last = 0;
    int before_nines = 0;
    for (int i = 1; i <= count && !digits_.only_zeros_left(); ++i) {
        last = digits_.next();
        if (last != 0) significant_ = i;
        if (last != 9) before_nines = i;
    }

    const int following = digits_.next();
    rounded_up_ =
        following > 5 || (following == 5 && (!digits_.only_zeros_left() || last % 2 == 1));
    if (rounded_up_) {
        overflowed_ = before_nines == 0;
        significant_ = std::max(before_nines, 1);
    }
    digits_.load(value_);
}

char RoundedDigits::at(int power) {
    const int index = exponent() - power;
    if (index < 0 || index >= significant_) return '0';
    if (overflowed_) return '1';
    const bool takes_carry = rounded_up_ && index == significant_ - 1;
    return static_cast<char>('0' + digits_.next() + (takes_carry ? 1 : 0));
}

}  // namespace print
