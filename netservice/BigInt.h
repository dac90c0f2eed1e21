// Arbitrary-precision signed integers for the notice signature check: decimal and
// hexadecimal reading, modular power and hexadecimal writing.
//
// Layout: a growable array of 32-bit words. Word 0 holds the number of limbs in use,
// negated for a negative number; words 1..n hold the magnitude in radix 2^30, least
// significant limb first, the top limb non-zero unless the number is zero (n = 1, limb 0).
// The capacity in limbs sits in the word just before word 0. A new number gets at least
// 20 limbs, enough for every 512-bit value of the check, and the capacity never shrinks.
// A default-constructed BigInt is absent (no array at all).
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace netservice {

// What would end the process in a stand-alone number package; here it reaches the caller,
// which turns it into a message. what() is the bare message ("modulus zero in zexpmod").
class BigIntFatal : public std::runtime_error {
public:
    explicit BigIntFatal(const std::string& message) : std::runtime_error(message) {}
    // The package's full report: "fatal error:\n   " + message + "\nexit...\n".
    std::string Report() const;
};

class BigInt {
public:
    static constexpr int kMinimumCapacity = 20;
    static constexpr int kLimbBits = 30;
    static constexpr uint32_t kLimbMask = (1u << kLimbBits) - 1;

    BigInt() = default;
    static BigInt FromInt(long long value);

    bool IsAbsent() const { return store_.empty(); }
    // Limbs in use: at least 1 for a present number, 0 when absent.
    int Size() const;
    bool IsNegative() const;
    // An absent number counts as zero.
    bool IsZero() const;
    // Limb i of the magnitude (0 = least significant); 0 beyond the limbs in use.
    uint32_t Limb(int i) const;
    // Capacity in limbs; 0 when absent.
    int Capacity() const;
    // Word 0 and the limbs in use; empty when absent.
    std::span<const int32_t> Words() const;

    // Internal: capacity word, then word 0, then the limbs.
    std::vector<int32_t>& Storage() { return store_; }
    const std::vector<int32_t>& Storage() const { return store_; }

private:
    std::vector<int32_t> store_;
};

// Makes room for `limbs` limbs (at least the minimum capacity); the value is kept.
// A fresh allocation is zero-filled and holds zero.
void zsetlength(BigInt& a, long long limbs);

// Decimal text to number. Returns 1 when every character read was a decimal digit, else 0.
// The first blank-delimited word counts (of at most the first 2047 characters); a leading
// "-" or "_" makes it negative; a backslash continues the number with the next word.
// A non-digit below "0" counts as 0, one above "9" as its code minus that of "0".
int zsread(std::string_view text, BigInt& a);
// Hexadecimal text to number, same word rules; characters other than 0-9, A-F, a-f count as 0.
void zhsread(std::string_view text, BigInt& a);
// b = a^e mod n, in 0..n-1 for a positive n (a negative n gives the remainder with its sign).
// Absent or zero e gives 1; absent a gives 0. A negative e inverts the result modulo n.
// Throws BigIntFatal: absent n, zero n, no inverse, failed allocation.
void zexpmod(const BigInt& a, const BigInt& e, const BigInt& n, BigInt& b);
// Upper-case hexadecimal, no leading zeros, "-" before a negative number, "0" for zero or absent.
std::string BigIntToHex(const BigInt& a);
// Decimal text in the same form (the publisher writes signatures with it).
std::string BigIntToDecimal(const BigInt& a);

} // namespace netservice
