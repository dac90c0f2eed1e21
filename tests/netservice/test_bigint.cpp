#include "netservice/BigInt.h"

#include <gtest/gtest.h>

using namespace netservice;

namespace {

std::string Hex(const std::string& decimal)
{
    BigInt a;
    zsread(decimal, a);
    return BigIntToHex(a);
}

std::string ExpModHex(const std::string& baseHex, const std::string& expHex,
                      const std::string& modHex)
{
    BigInt a, e, n, b;
    zhsread(baseHex, a);
    zhsread(expHex, e);
    zhsread(modHex, n);
    zexpmod(a, e, n, b);
    return BigIntToHex(b);
}

// The test-only key of testonly_notice_key.pem.
const std::string kModulus = "E9F812346C3EF013D57F488296F04CBED90568567B01282AD10632611F0CF113499C3"
                             "6EF053FA1593188399A1E2FB41DCA0DA8B90C0B10CEFAF573370717301B";
const std::string kPrivateExponent =
    "CE156203A6ECF10EA7594C072AE852D12FDB6181FB2A93B4D314803FA7D80066EBA4B225440E848D796F43E97E2A91"
    "074BA0CD3B1EA27F4BA56CBAD693FE8E51";

} // namespace

TEST(BigIntRead, DecimalDigitsAndTheirFlag)
{
    BigInt a;
    EXPECT_EQ(zsread("65537", a), 1);
    EXPECT_EQ(BigIntToHex(a), "10001");
    // "a" counts as its code minus that of "0": 1*100 + 2*10 + 49.
    EXPECT_EQ(zsread("12a", a), 0);
    EXPECT_EQ(BigIntToHex(a), Hex("169"));
    EXPECT_EQ(zsread("1.5", a), 0); // "." is below "0": digit 0
    EXPECT_EQ(BigIntToHex(a), Hex("105"));
    EXPECT_EQ(zsread("  -42 99", a), 1); // first blank-delimited word only
    EXPECT_EQ(BigIntToHex(a), "-2A");
    EXPECT_EQ(zsread("_16", a), 1);
    EXPECT_EQ(BigIntToHex(a), "-10");
    EXPECT_EQ(zsread("12\\\n  34", a), 1); // a backslash continues on the next word
    EXPECT_EQ(BigIntToHex(a), Hex("1234"));
    EXPECT_EQ(zsread("", a), 1);
    EXPECT_EQ(BigIntToHex(a), "0");
    EXPECT_EQ(zsread("-0", a), 1);
    EXPECT_FALSE(a.IsNegative());
}

TEST(BigIntRead, HexDigits)
{
    BigInt a, b;
    zhsread("ff", a);
    zhsread("FF", b);
    EXPECT_EQ(BigIntToHex(a), "FF");
    EXPECT_EQ(BigIntToHex(b), "FF");
    zhsread("1G", a); // "G" counts as 0
    EXPECT_EQ(BigIntToHex(a), "10");
    zhsread("-abc", a);
    EXPECT_EQ(BigIntToHex(a), "-ABC");
}

TEST(BigIntRead, OnlyTheFirst2047CharactersAreRead)
{
    BigInt a;
    zhsread(std::string(2047, '1') + "FFFF", a);
    EXPECT_EQ(BigIntToHex(a), std::string(2047, '1'));
}

TEST(BigIntLayout, LimbsCountAndCapacity)
{
    BigInt a;
    EXPECT_TRUE(a.IsAbsent());
    EXPECT_TRUE(a.IsZero());
    EXPECT_EQ(BigIntToHex(a), "0");

    zhsread("0", a);
    EXPECT_EQ(a.Capacity(), BigInt::kMinimumCapacity);
    ASSERT_EQ(a.Words().size(), 2u);
    EXPECT_EQ(a.Words()[0], 1); // zero is one limb of 0
    EXPECT_EQ(a.Words()[1], 0);

    // 2^30 takes two limbs: 0 and 1; a negative number negates the count.
    zhsread("-40000000", a);
    ASSERT_EQ(a.Words().size(), 3u);
    EXPECT_EQ(a.Words()[0], -2);
    EXPECT_EQ(a.Words()[1], 0);
    EXPECT_EQ(a.Words()[2], 1);
    for (int32_t w : a.Words().subspan(1)) EXPECT_EQ(uint32_t(w) >> 30, 0u);

    // 512 bits fit the minimum capacity; 1024 bits need more, and the capacity then stays.
    zhsread(kModulus, a);
    EXPECT_EQ(a.Size(), 18);
    EXPECT_EQ(a.Capacity(), BigInt::kMinimumCapacity);
    zhsread(kModulus + kModulus, a);
    EXPECT_EQ(a.Size(), 35);
    EXPECT_GE(a.Capacity(), 35);
    const int grown = a.Capacity();
    zhsread("1", a);
    EXPECT_EQ(a.Capacity(), grown);
    EXPECT_EQ(a.Storage().size(), size_t(grown) + 2);
}

TEST(BigIntHex, Texts)
{
    EXPECT_EQ(Hex("255"), "FF");
    EXPECT_EQ(Hex("4096"), "1000");
    EXPECT_EQ(Hex("-1"), "-1");
    EXPECT_EQ(Hex("0"), "0");
    EXPECT_EQ(BigIntToHex(BigInt::FromInt(-1)), "-1");
    EXPECT_EQ(BigIntToHex(BigInt::FromInt(1LL << 60)), "1000000000000000");
    // 2^64 - 1 across three limbs, decimal and back.
    BigInt a;
    zsread("18446744073709551615", a);
    EXPECT_EQ(BigIntToHex(a), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(BigIntToDecimal(a), "18446744073709551615");
    EXPECT_EQ(BigIntToDecimal(BigInt::FromInt(-1000000000)), "-1000000000");
}

TEST(BigIntExpMod, SmallCasesAndConventions)
{
    EXPECT_EQ(ExpModHex("0", "0", "7"), "1"); // exponent 0 gives 1 even for base 0
    EXPECT_EQ(ExpModHex("5", "0", "1"), "1");
    EXPECT_EQ(ExpModHex("5", "1", "1"), "0");
    EXPECT_EQ(ExpModHex("2", "A", "3E8"), "18"); // 2^10 mod 1000 = 24
    EXPECT_EQ(ExpModHex("-2", "3", "7"), "6");   // (-8) mod 7 = 6: results lie in 0..n-1
    EXPECT_EQ(ExpModHex("3", "-1", "7"), "5");   // 3 * 5 = 15 = 1 mod 7

    BigInt absent, e, n, b;
    zhsread("3", e);
    zhsread("7", n);
    zexpmod(absent, e, n, b);
    EXPECT_EQ(BigIntToHex(b), "0");
    zexpmod(e, absent, n, b);
    EXPECT_EQ(BigIntToHex(b), "1");
    // The result may be written over an argument.
    zhsread("2", b);
    zexpmod(b, e, n, b);
    EXPECT_EQ(BigIntToHex(b), "1");
}

TEST(BigIntExpMod, TextbookRsa)
{
    // The worked example of Rivest, Shamir and Adleman's scheme found in most textbooks:
    // p = 61, q = 53, n = 3233, e = 17, d = 2753; 65 encrypts to 2790 and back.
    BigInt m, e, d, n, c, back;
    zsread("65", m);
    zsread("17", e);
    zsread("2753", d);
    zsread("3233", n);
    zexpmod(m, e, n, c);
    EXPECT_EQ(BigIntToDecimal(c), "2790");
    zexpmod(c, d, n, back);
    EXPECT_EQ(BigIntToDecimal(back), "65");
}

TEST(BigIntExpMod, AgreesWithOpenssl)
{
    // Raw RSA with the test-only key: the bytes 01 02 .. 40 (64 bytes) signed by
    // `openssl pkeyutl -sign -pkeyopt rsa_padding_mode:none` (OpenSSL 3.0).
    std::string message;
    for (int i = 1; i <= 64; ++i) {
        message.push_back("0123456789ABCDEF"[i >> 4]);
        message.push_back("0123456789ABCDEF"[i & 15]);
    }
    const std::string signature =
        "3CD775499E9DDD53CC91948A24C891525D307D42306D340D2075845DB87211F2BDB62F89D6D9A164ED542AACBF"
        "0D6ED8212A72E622A3BFB68C23877468F4DA60";
    EXPECT_EQ(ExpModHex(message, kPrivateExponent, kModulus), signature);
    EXPECT_EQ(ExpModHex(signature, "10001", kModulus), message.substr(1)); // no leading zero
}

TEST(BigIntExpMod, FatalFailuresReachTheCaller)
{
    BigInt a, e, zero, absent, b;
    zhsread("6", a);
    zhsread("3", e);
    zhsread("0", zero);
    struct Case {
        const BigInt& n;
        const BigInt& e;
        const char* message;
    };
    BigInt minusOne, nine;
    zhsread("-1", minusOne);
    zhsread("9", nine);
    const Case cases[] = {
        {absent, e, "modulus zero in zexpmod"},
        {zero, e, "division by zero in zmod"},
        {nine, minusOne, "undefined quotient in zexpmod"}, // 6 has no inverse modulo 9
    };
    for (const auto& c : cases) {
        try {
            zexpmod(a, c.e, c.n, b);
            ADD_FAILURE() << c.message;
        } catch (const BigIntFatal& f) {
            EXPECT_STREQ(f.what(), c.message);
            EXPECT_EQ(f.Report(), std::string("fatal error:\n   ") + c.message + "\nexit...\n");
        }
    }
    // Exponent 0 wins over a zero modulus: the reduction never runs.
    BigInt one;
    zexpmod(a, zero, zero, one);
    EXPECT_EQ(BigIntToHex(one), "1");
}

TEST(BigIntLayout, BadSizesAreFatal)
{
    BigInt a;
    EXPECT_THROW(zsetlength(a, -1), BigIntFatal);
    try {
        zsetlength(a, 1LL << 40);
        ADD_FAILURE();
    } catch (const BigIntFatal& f) {
        EXPECT_STREQ(f.what(), "allocation failed in zsetlength");
    }
    zsetlength(a, 5);
    try {
        zsetlength(a, 1LL << 40);
        ADD_FAILURE();
    } catch (const BigIntFatal& f) {
        EXPECT_STREQ(f.what(), "reallocation failed in zsetlength");
    }
}
