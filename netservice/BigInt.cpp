/*
 * Implements signed arbitrary-precision integers: reading decimal and hexadecimal text, modular
 * exponentiation (negative exponents through a modular inverse), and printing in hex and decimal.
 * A BigInt keeps a flat int32 buffer: word 0 is the capacity, word 1 the limb count carrying the
 * number's sign, and the limbs follow, least significant first. The public functions copy a value
 * into an unsigned Mag with MagnitudeOf and compute with schoolbook add, subtract and multiply and
 * Knuth division. Store writes the result back, growing the buffer through zsetlength. Every
 * failure is thrown as BigIntFatal, and its Report builds the message text.
 */
#include "netservice/BigInt.h"

#include <algorithm>
#include <new>

namespace netservice {

namespace {

// Limb base, one above the largest limb; Sub and DivMod add it back after a step borrows.
constexpr uint64_t kRadix = uint64_t(1) << BigInt::kLimbBits;
// Far beyond any number of the check; refusing it keeps a bad size from exhausting memory.
constexpr long long kMaxLimbs = 1LL << 24;

// Magnitudes while computing: 30-bit limbs, least significant first, no top zero limbs;
// empty is zero.
using Mag = std::vector<uint32_t>;

// Restores the no-top-zero rule after each operation; Compare depends on it because it orders by
// length first.
void Trim(Mag& a)
{
    while (!a.empty() && a.back() == 0) a.pop_back();
}

[[noreturn]] void Fatal(const char* message)
{
    throw BigIntFatal(message);
}

// A stored zero, which is a single 0 limb, comes back as an empty magnitude.
Mag MagnitudeOf(const BigInt& a)
{
    Mag m;
    for (int i = 0; i < a.Size(); ++i) m.push_back(a.Limb(i));
    Trim(m);
    return m;
}

// Writes at least one limb, so zero is stored as one 0 limb with a positive count and never as
// negative zero. zsetlength only grows, so capacity may exceed n. Example: m = {5, 1} with
// negative set gives word 1 = -2.
void Store(BigInt& a, const Mag& m, bool negative)
{
    const size_t n = std::max<size_t>(m.size(), 1);
    zsetlength(a, (long long)n);
    auto& s = a.Storage();
    for (size_t i = 0; i < n; ++i) s[2 + i] = int32_t(i < m.size() ? m[i] : 0);
    s[1] = int32_t(m.empty() || !negative ? n : -(long long)n);
}

int Compare(const Mag& a, const Mag& b)
{
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Computes a = a*factor + addend in place. Starting empty with factor 10 and addend 7 gives {7},
// because the addend enters as the first carry.
void MulSmallAdd(Mag& a, uint32_t factor, uint32_t addend)
{
    uint64_t carry = addend;
    for (auto& limb : a) {
        const uint64_t t = uint64_t(limb) * factor + carry;
        limb = uint32_t(t & BigInt::kLimbMask);
        carry = t >> BigInt::kLimbBits;
    }
    while (carry) {
        a.push_back(uint32_t(carry & BigInt::kLimbMask));
        carry >>= BigInt::kLimbBits;
    }
    Trim(a);
}

// Two limbs and a carry stay below 2^31, so uint32 suffices; the extra top limb takes the last
// carry.
Mag Add(const Mag& a, const Mag& b)
{
    Mag r(std::max(a.size(), b.size()) + 1, 0);
    uint32_t carry = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i) {
        const uint32_t t = (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0) + carry;
        r[i] = t & BigInt::kLimbMask;
        carry = t >> BigInt::kLimbBits;
    }
    r.back() = carry;
    Trim(r);
    return r;
}

// a - b for a >= b.
Mag Sub(const Mag& a, const Mag& b)
{
    Mag r(a.size(), 0);
    int64_t borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int64_t t = int64_t(a[i]) - (i < b.size() ? b[i] : 0) - borrow;
        // Example: a = {0, 1}, b = {1}. Limb 0 gives -1, which becomes 2^30-1 with a borrow; limb
        // 1 gives 0, which is trimmed away.
        borrow = t < 0;
        if (t < 0) t += int64_t(kRadix);
        r[i] = uint32_t(t);
    }
    Trim(r);
    return r;
}

Mag Mul(const Mag& a, const Mag& b)
{
    // Schoolbook product; a+b limbs always hold it, so the carry loop below never runs past r.
    if (a.empty() || b.empty()) return {};
    // Each step adds a product below 2^60 to a limb and a carry below 2^34: no overflow.
    Mag r(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < b.size(); ++j) {
            const uint64_t t = uint64_t(a[i]) * b[j] + r[i + j] + carry;
            r[i + j] = uint32_t(t & BigInt::kLimbMask);
            carry = t >> BigInt::kLimbBits;
        }
        size_t k = i + b.size();
        while (carry) {
            const uint64_t t = uint64_t(r[k]) + carry;
            r[k] = uint32_t(t & BigInt::kLimbMask);
            carry = t >> BigInt::kLimbBits;
            ++k;
        }
    }
    Trim(r);
    return r;
}

// Used with 0..29 bits; each limb's high bits spill into the next limb.
Mag ShiftLeftBits(const Mag& a, int bits)
{
    if (bits == 0 || a.empty()) return a;
    Mag r(a.size() + 1, 0);
    for (size_t i = 0; i < a.size(); ++i) {
        const uint64_t t = uint64_t(a[i]) << bits;
        r[i] |= uint32_t(t & BigInt::kLimbMask);
        r[i + 1] |= uint32_t(t >> BigInt::kLimbBits);
    }
    Trim(r);
    return r;
}

Mag ShiftRightBits(const Mag& a, int bits)
{
    if (bits == 0 || a.empty()) return a;
    Mag r(a.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
        r[i] = a[i] >> bits;
        if (i + 1 < a.size()) r[i] |= (a[i + 1] << (BigInt::kLimbBits - bits)) & BigInt::kLimbMask;
    }
    Trim(r);
    return r;
}

// Quotient and remainder of magnitudes (Knuth, TAOCP vol. 2, 4.3.1, algorithm D, in radix 2^30).
void DivMod(const Mag& a, const Mag& b, Mag* quotient, Mag* remainder)
{
    if (b.empty()) Fatal("division by zero in zmod");
    if (Compare(a, b) < 0) {
        if (quotient) quotient->clear();
        if (remainder) *remainder = a;
        return;
    }
    // Short division from the top limb: rem < b[0] < 2^30, so cur stays below 2^60. Example: a =
    // {5, 1}, b = {3} gives q0 = 357913943 and rem 0.
    if (b.size() == 1) {
        Mag q(a.size(), 0);
        uint64_t rem = 0;
        for (size_t i = a.size(); i-- > 0;) {
            const uint64_t cur = (rem << BigInt::kLimbBits) | a[i];
            q[i] = uint32_t(cur / b[0]);
            rem = cur % b[0];
        }
        Trim(q);
        if (quotient) *quotient = std::move(q);
        if (remainder) *remainder = rem ? Mag{uint32_t(rem)} : Mag{};
        return;
    }
    int shift = 0;
    // Shifts until bit 29 of the divisor's top limb is set, which keeps each qhat estimate close
    // to the true digit. A top limb of 1 gives shift 29.
    for (uint32_t top = b.back(); !(top & (1u << (BigInt::kLimbBits - 1))); top <<= 1) ++shift;
    const Mag v = ShiftLeftBits(b, shift);
    Mag u = ShiftLeftBits(a, shift);
    u.resize(a.size() + 1 + 1, 0); // room for the normalisation carry and a top zero limb
    const size_t n = v.size();
    // The quotient has m+1 digits, one per window position j of u.
    const size_t m = u.size() - n - 1;
    Mag q(m + 1, 0);
    const int64_t radix = int64_t(kRadix);
    for (size_t j = m + 1; j-- > 0;) {
        // Estimates the digit from the window's top two limbs against the divisor's top limb.
        const uint64_t num = (uint64_t(u[j + n]) << BigInt::kLimbBits) | u[j + n - 1];
        uint64_t qhat = num / v[n - 1];
        uint64_t rhat = num % v[n - 1];
        // Lowers qhat while the third limb shows it is too large; once rhat reaches the radix the
        // test can no longer hold.
        while (qhat >= kRadix || qhat * v[n - 2] > ((rhat << BigInt::kLimbBits) | u[j + n - 2])) {
            --qhat;
            rhat += v[n - 1];
            if (rhat >= kRadix) break;
        }
        int64_t borrow = 0;
        uint64_t carry = 0;
        // Subtracts qhat*v from u[j..j+n], carrying product overflow and borrow separately.
        for (size_t i = 0; i < n; ++i) {
            const uint64_t p = qhat * v[i] + carry;
            carry = p >> BigInt::kLimbBits;
            int64_t t = int64_t(u[i + j]) - int64_t(p & BigInt::kLimbMask) - borrow;
            borrow = t < 0;
            if (t < 0) t += radix;
            u[i + j] = uint32_t(t);
        }
        int64_t t = int64_t(u[j + n]) - int64_t(carry) - borrow;
        borrow = t < 0;
        if (t < 0) t += radix;
        u[j + n] = uint32_t(t);
        if (borrow) {
            // qhat was one too large: add the divisor back.
            --qhat;
            uint32_t c = 0;
            for (size_t i = 0; i < n; ++i) {
                const uint32_t s = u[i + j] + v[i] + c;
                u[i + j] = s & BigInt::kLimbMask;
                c = s >> BigInt::kLimbBits;
            }
            // The carry dropped here cancels the borrow of the subtraction.
            u[j + n] = (u[j + n] + c) & BigInt::kLimbMask;
        }
        q[j] = uint32_t(qhat);
    }
    Trim(q);
    if (quotient) *quotient = std::move(q);
    // The remainder is the low n limbs of u, shifted back by the normalisation shift.
    if (remainder) {
        u.resize(n);
        Trim(u);
        *remainder = ShiftRightBits(u, shift);
    }
}

Mag Mod(const Mag& a, const Mag& n)
{
    Mag r;
    DivMod(a, n, nullptr, &r);
    return r;
}

// Signed value for the inverse: magnitude and sign.
struct Signed {
    Mag m;
    bool negative = false;
};

// Example: 3 - 5 with both positive takes the last branch: magnitude 2, sign flipped to negative.
Signed SubSigned(const Signed& a, const Signed& b)
{
    if (a.negative != b.negative) return Signed{Add(a.m, b.m), a.negative};
    if (Compare(a.m, b.m) >= 0) {
        Mag d = Sub(a.m, b.m);
        const bool neg = !d.empty() && a.negative;
        return Signed{std::move(d), neg};
    }
    return Signed{Sub(b.m, a.m), !a.negative};
}

// Inverse of a modulo n (0 <= a < n), by the extended Euclidean algorithm.
Mag Inverse(const Mag& a, const Mag& n)
{
    Mag r0 = n, r1 = a;
    Signed t0, t1{Mag{1}, false};
    while (!r1.empty()) {
        Mag q, r;
        DivMod(r0, r1, &q, &r);
        r0 = std::move(r1);
        r1 = std::move(r);
        Signed qt1{Mul(q, t1.m), t1.negative && !q.empty()};
        Signed next = SubSigned(t0, qt1);
        t0 = std::move(t1);
        t1 = std::move(next);
    }
    // r0 is the gcd; without a gcd of 1 there is no inverse.
    if (r0 != Mag{1}) Fatal("undefined quotient in zexpmod");
    // Reduces the coefficient, then maps a negative one to n - x.
    Mag x = Mod(t0.m, n);
    if (t0.negative && !x.empty()) x = Sub(n, x);
    return x;
}

// The C whitespace set, tested without any locale.
bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The shared word reading of zsread and zhsread; digitOf gives the digit value of a character
// and clears `clean` for a character that is no proper digit.
template <typename DigitOf>
void ReadNumber(std::string_view text, uint32_t radix, BigInt& a, DigitOf digitOf)
{
    // Only the first 2047 characters are read.
    text = text.substr(0, std::min<size_t>(text.size(), 2047));
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    bool negative = false;
    // Either '-' or '_' marks a negative number.
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '_')) {
        negative = true;
        ++pos;
    }
    Mag value;
    // Reading stops at the first blank after the digits.
    while (pos < text.size() && !IsBlank(text[pos])) {
        const unsigned char c = text[pos++];
        if (c == '\\') {
            while (pos < text.size() && IsBlank(text[pos])) ++pos;
            continue;
        }
        MulSmallAdd(value, radix, digitOf(c));
    }
    Store(a, value, negative);
}

} // namespace

// Formats the exception message as a fatal report.
std::string BigIntFatal::Report() const
{
    return std::string("fatal error:\n   ") + what() + "\nexit...\n";
}

// Negating in unsigned arithmetic gives the magnitude even for the smallest long long.
BigInt BigInt::FromInt(long long value)
{
    BigInt a;
    unsigned long long m = value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
    Mag mag;
    while (m) {
        mag.push_back(uint32_t(m & kLimbMask));
        m >>= kLimbBits;
    }
    Store(a, mag, value < 0);
    return a;
}

// Empty storage reports 0 limbs; otherwise the count without its sign.
int BigInt::Size() const
{
    if (store_.empty()) return 0;
    return store_[1] < 0 ? -store_[1] : store_[1];
}

bool BigInt::IsNegative() const
{
    return !store_.empty() && store_[1] < 0;
}

bool BigInt::IsZero() const
{
    // Both empty storage and a single 0 limb count as zero.
    return store_.empty() || (Size() == 1 && store_[2] == 0);
}

uint32_t BigInt::Limb(int i) const
{
    // Indexes outside 0..Size()-1 read as 0.
    return (i >= 0 && i < Size()) ? uint32_t(store_[2 + size_t(i)]) : 0;
}

int BigInt::Capacity() const
{
    return store_.empty() ? 0 : store_[0];
}

// Spans the signed count word and the limbs, leaving out the capacity word.
std::span<const int32_t> BigInt::Words() const
{
    if (store_.empty()) return {};
    return std::span<const int32_t>(store_.data() + 1, size_t(Size()) + 1);
}

// Grows only: storage that already holds the requested limbs is left as it is, value included. New
// capacity is at least kMinimumCapacity, and fresh storage starts with count 1, which is a zero.
// Both allocation exceptions become BigIntFatal, with text that tells a first allocation from a
// growth.
void zsetlength(BigInt& a, long long limbs)
{
    if (limbs < 0) Fatal("negative size allocation in zsetlength");
    auto& s = a.Storage();
    const bool fresh = s.empty();
    if (!fresh && limbs <= s[0]) return;
    if (limbs > kMaxLimbs)
        Fatal(fresh ? "allocation failed in zsetlength" : "reallocation failed in zsetlength");
    const long long capacity = std::max<long long>(limbs, BigInt::kMinimumCapacity);
    try {
        s.resize(size_t(capacity) + 2, 0);
    } catch (const std::bad_alloc&) {
        Fatal(fresh ? "allocation failed in zsetlength" : "reallocation failed in zsetlength");
    } catch (const std::length_error&) {
        Fatal(fresh ? "allocation failed in zsetlength" : "reallocation failed in zsetlength");
    }
    s[0] = int32_t(capacity);
    if (fresh) s[1] = 1;
}

// Returns 1 only if every digit character lay in '0'..'9'; a character below '0' is taken as 0.
// Sign, blanks and backslashes are handled before digitOf and never clear the flag.
int zsread(std::string_view text, BigInt& a)
{
    int clean = 1;
    ReadNumber(text, 10, a, [&clean](unsigned char c) -> uint32_t {
        if (c < '0') {
            clean = 0;
            return 0;
        }
        if (c > '9') clean = 0;
        return uint32_t(c - '0');
    });
    return clean;
}

// Accepts hex digits in either case; any other character counts as 0, and nothing reports it.
void zhsread(std::string_view text, BigInt& a)
{
    ReadNumber(text, 16, a, [](unsigned char c) -> uint32_t {
        if (c >= '0' && c <= '9') return uint32_t(c - '0');
        if (c >= 'A' && c <= 'F') return uint32_t(c - 'A' + 10);
        if (c >= 'a' && c <= 'f') return uint32_t(c - 'a' + 10);
        return 0;
    });
}

// Sets b = a^e modulo |n|. A zero exponent gives 1 before a is checked, and an absent a gives 0.
void zexpmod(const BigInt& a, const BigInt& e, const BigInt& n, BigInt& b)
{
    if (n.IsAbsent()) Fatal("modulus zero in zexpmod");
    if (e.IsZero()) {
        Store(b, Mag{1}, false);
        return;
    }
    if (a.IsAbsent()) {
        Store(b, Mag{}, false);
        return;
    }
    const Mag modulus = MagnitudeOf(n);
    // Catches a modulus that is present but zero.
    if (modulus.empty()) Fatal("division by zero in zmod");
    // The reduced base lies in 0..|n|-1 whatever the signs.
    Mag base = Mod(MagnitudeOf(a), modulus);
    // A negative base is mapped into 0..|n|-1.
    if (a.IsNegative() && !base.empty()) base = Sub(modulus, base);

    const Mag exponent = MagnitudeOf(e);
    // Left-to-right square-and-multiply starting at the top set bit. Example: e = 5 (binary 101)
    // goes base, base^2, base^4, then base^5.
    Mag result = base;
    int bit = BigInt::kLimbBits - 1;
    while (!(exponent.back() & (1u << bit))) --bit;
    for (size_t limb = exponent.size(); limb-- > 0;) {
        for (int k = (limb == exponent.size() - 1 ? bit - 1 : BigInt::kLimbBits - 1); k >= 0; --k) {
            result = Mod(Mul(result, result), modulus);
            if (exponent[limb] & (1u << k)) result = Mod(Mul(result, base), modulus);
        }
    }
    // A negative exponent inverts a^|e|; this is fatal when the result shares a factor with the
    // modulus.
    if (e.IsNegative()) result = Inverse(result, modulus);
    const bool negative = n.IsNegative() && !result.empty();
    // A negative modulus moves the result into -(|n|-1)..0. Example: 3 modulo -7 becomes -4.
    if (negative) result = Sub(modulus, result);
    Store(b, result, negative);
}

std::string BigIntToHex(const BigInt& a)
{
    if (a.IsZero()) return "0";
    const Mag m = MagnitudeOf(a);
    std::string digits;
    digits.reserve(m.size() * 8);
    const size_t bits = m.size() * BigInt::kLimbBits;
    // Thirty is no multiple of four, so a 4-bit window may span two limbs. At offset 28, for
    // example, it takes bits 28 and 29 of one limb and bits 0 and 1 of the next.
    for (size_t pos = 0; pos < bits; pos += 4) {
        const size_t limb = pos / BigInt::kLimbBits, offset = pos % BigInt::kLimbBits;
        uint64_t window = m[limb];
        if (limb + 1 < m.size()) window |= uint64_t(m[limb + 1]) << BigInt::kLimbBits;
        digits.push_back("0123456789ABCDEF"[(window >> offset) & 0xF]);
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (a.IsNegative()) digits.push_back('-');
    return std::string(digits.rbegin(), digits.rend());
}

// Divides by 10^9 repeatedly; each remainder gives nine digits, low first and zero-padded. Top
// zeros are stripped and the sign is appended before reversing.
std::string BigIntToDecimal(const BigInt& a)
{
    if (a.IsZero()) return "0";
    Mag m = MagnitudeOf(a);
    const Mag billion{1000000000u};
    std::string digits;
    while (!m.empty()) {
        Mag q, r;
        DivMod(m, billion, &q, &r);
        uint32_t chunk = r.empty() ? 0 : r[0];
        for (int i = 0; i < 9; ++i) {
            digits.push_back(char('0' + chunk % 10));
            chunk /= 10;
        }
        m = std::move(q);
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (a.IsNegative()) digits.push_back('-');
    return std::string(digits.rbegin(), digits.rend());
}

} // namespace netservice
