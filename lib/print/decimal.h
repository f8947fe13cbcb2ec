/// The exact decimal digits of a double, one at a time and without a digit buffer.
#pragma once

#include <cstdint>

namespace print {

/// Every digit of a finite, non-negative value, from the first that is not 0. Zeros follow the
/// last.
class ExactDigits {
public:
    void load(double value);

    /// The power of ten of the first digit; 0 for the value 0.
    int exponent() const { return exponent_; }

    int next();
    bool only_zeros_left() const;

private:
    void multiply_integer(uint32_t factor);
    int next_fraction_digit();

    /// A double has up to 309 integer digits, or up to 16 and 1074 fraction bits.
    static constexpr int kWords = 36;

    /// The integer part in base 10^9, then the binary fraction; the lowest word of each first.
    uint32_t words_[kWords];
    int integer_words_;
    int fraction_words_;
    int integer_digits_left_;
    int first_digit_;  ///< Found while skipping a fraction's leading zeros; 0 once handed out.
    int exponent_;
};

/// A value rounded half to even, at a digit of the caller's choice.
class RoundedDigits {
public:
    explicit RoundedDigits(double value) : value_(value) { digits_.load(value); }

    /// The power of ten of the first digit. Rounding may raise it.
    int exponent() const { return digits_.exponent() + (overflowed_ ? 1 : 0); }

    /// Keeps `count` significant digits, which may be none or fewer. Once, before `at`.
    void round(int count);

    /// The digits up to the last one that is not 0.
    int significant() const { return significant_; }

    /// The digit that stands for 10^`power`. Ask from the top down and leave none out.
    char at(int power);

private:
    ExactDigits digits_;
    double value_;
    int significant_ = 0;
    bool rounded_up_ = false;
    bool overflowed_ = false;  ///< All nines became a one.
};

}  // namespace print
