// The notice check: one signed block opened (an RSA power with exponent 65537 on 512 bits,
// then the checksum), and the publisher's signing power with a full 512-bit exponent.
#include "netservice/BigInt.h"
#include "netservice/UpgradeNotice.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The test-only key of tests/netservice/testonly_notice_key.pem.
const std::string kModulus =
    "E9F812346C3EF013D57F488296F04CBED90568567B01282AD10632611F0CF113499C36EF053FA1593188399A1E2FB41DCA0DA8B90C0B10CEFAF573370717301B";
const std::string kPrivateExponent =
    "CE156203A6ECF10EA7594C072AE852D12FDB6181FB2A93B4D314803FA7D80066EBA4B225440E848D796F43E97E2A91074BA0CD3B1EA27F4BA56CBAD693FE8E51";

std::string SignedPage()
{
    netservice::Plaintext p{};
    p[0] = 0xA5;
    p[1] = 1;
    const uint16_t sum = netservice::NoticeChecksum(std::span<const uint8_t>(p.data(), 58));
    p[58] = uint8_t(sum);
    p[59] = uint8_t(sum >> 8);
    std::string hex;
    for (uint8_t b : p) {
        hex.push_back("0123456789ABCDEF"[b >> 4]);
        hex.push_back("0123456789ABCDEF"[b & 15]);
    }
    netservice::BigInt m, d, n, s;
    netservice::zhsread(hex, m);
    netservice::zhsread(kPrivateExponent, d);
    netservice::zhsread(kModulus, n);
    netservice::zexpmod(m, d, n, s);
    return "HTTP/1.1 200 OK\r\n\r\n[DATA1]" + netservice::BigIntToDecimal(s) + "[EDATA1]";
}

void BM_OpenSignedBlock(benchmark::State& state)
{
    const std::string page = SignedPage();
    for (auto _ : state) benchmark::DoNotOptimize(netservice::OpenSignedBlock(page, "[DATA1]", "[EDATA1]", kModulus));
}
BENCHMARK(BM_OpenSignedBlock);

void BM_SignWithPrivateExponent(benchmark::State& state)
{
    netservice::BigInt m, d, n, s;
    netservice::zhsread(std::string(120, '7'), m);
    netservice::zhsread(kPrivateExponent, d);
    netservice::zhsread(kModulus, n);
    for (auto _ : state) {
        netservice::zexpmod(m, d, n, s);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_SignWithPrivateExponent);

} // namespace
