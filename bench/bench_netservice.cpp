// The notice check: one signed block opened (an RSA power with exponent 65537 on 512 bits,
// then the checksum), and the publisher's signing power with a full 512-bit exponent.
#include "netservice/BigInt.h"
#include "netservice/UpgradeNotice.h"
#include "server/Publish.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The test-only key of tests/netservice/testonly_notice_key.pem.
const std::string kModulus = "E9F812346C3EF013D57F488296F04CBED90568567B01282AD10632611F0CF113499C3"
                             "6EF053FA1593188399A1E2FB41DCA0DA8B90C0B10CEFAF573370717301B";
const std::string kPrivateExponent =
    "CE156203A6ECF10EA7594C072AE852D12FDB6181FB2A93B4D314803FA7D80066EBA4B225440E848D796F43E97E2A91"
    "074BA0CD3B1EA27F4BA56CBAD693FE8E51";

std::string SignedPage()
{
    netservice::Plaintext p{};
    p[0] = 0xA5;
    p[1] = 1;
    server::SealPlaintext(p);
    return "HTTP/1.1 200 OK\r\n\r\n" +
           server::SignedBlockText(
               1, server::SignPlaintext(p, server::RsaKey{kModulus, kPrivateExponent}));
}

void BM_OpenSignedBlock(benchmark::State& state)
{
    const std::string page = SignedPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            netservice::OpenSignedBlock(page, "[DATA1]", "[EDATA1]", kModulus));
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
