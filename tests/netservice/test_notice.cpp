#include "netservice/UpgradeNotice.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "server/Publish.h"
#include "tests/netservice/LoopbackServer.h"

#include <gtest/gtest.h>

using namespace netservice;

namespace {

const std::string kKeyDir = std::string(TQ_FIXTURE_DIR) + "/../netservice/";

const server::RsaKey& TestKey()
{
    static const server::RsaKey key = server::ReadRsaPrivateKey(
        platform::ReadFileBytes(kKeyDir + "testonly_notice_key.pem").value_or(""));
    return key;
}

std::string Block(int number, const Plaintext& p)
{
    return server::SignedBlockText(number, server::SignPlaintext(p, TestKey()));
}

Plaintext Notice(int kind, int32_t latest, int32_t forcedUpTo,
                 const std::string& text = "修复了若干问题")
{
    return server::MakeNoticePlaintext(kind, latest, forcedUpTo, text);
}

std::string Reply(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n" + body;
}

std::optional<Plaintext> Open1(const std::string& buffer)
{
    return OpenSignedBlock(buffer, "[DATA1]", "[EDATA1]", TestKey().modulusHex);
}

} // namespace

TEST(NoticeChecksum, KnownValues)
{
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(NoticeChecksum(abc), 0xBDC6);
    EXPECT_EQ(NoticeChecksum({}), 0x2010);
    // CRC-16/XMODEM of "123456789" is the catalogued check value 0x31C3.
    const std::string digits = "123456789";
    EXPECT_EQ(
        NoticeChecksum(std::span(reinterpret_cast<const uint8_t*>(digits.data()), digits.size())),
        0x31C3 ^ 0x2010);
}

TEST(SignedBlock, OpensWhatWasSigned)
{
    const Plaintext p = Notice(1, 20230101, 0);
    const auto opened = Open1(Reply(Block(1, p)));
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, p);
}

TEST(SignedBlock, RejectsWhatIsNotExactlyRight)
{
    const Plaintext p = Notice(1, 20230101, 0);
    const std::string digits = server::SignPlaintext(p, TestKey());

    std::string spaced = "[DATA1] \r\n\t";
    for (size_t i = 0; i < digits.size(); i += 10) spaced += digits.substr(i, 10) + " \r\n ";
    spaced += "[EDATA1]";

    auto padded = [&](size_t between) {
        std::string inner = digits;
        inner.resize(between, ' ');
        return "[DATA1]" + inner + "[EDATA1]";
    };
    std::string tampered = digits;
    tampered[20] = tampered[20] == '9' ? '8' : char(tampered[20] + 1);

    Plaintext badSum = p;
    badSum[58] ^= 1;
    Plaintext zeroFirst = p;
    zeroFirst[0] = 0;
    server::SealPlaintext(zeroFirst);
    Plaintext lowNibble = p;
    lowNibble[0] = 0x0F; // 119 hexadecimal digits: still 59 bytes, rejected
    server::SealPlaintext(lowNibble);

    struct Case {
        const char* what;
        std::string buffer;
        bool opens;
    } cases[] = {
        {"blanks and line breaks between the tags", Reply(spaced), true},
        {"300 characters between the tags", Reply(padded(300)), true},
        {"301 characters between the tags", Reply(padded(301)), false},
        {"nothing between the tags", Reply("[DATA1][EDATA1]"), false},
        {"close tag first", Reply("[EDATA1]" + digits + "[DATA1]"), false},
        {"no close tag", Reply("[DATA1]" + digits), false},
        {"tampered signature", Reply("[DATA1]" + tampered + "[EDATA1]"), false},
        {"wrong checksum", Reply(Block(1, badSum)), false},
        {"plaintext beginning with a zero byte", Reply(Block(1, zeroFirst)), false},
        {"plaintext whose first byte has a zero high half", Reply(Block(1, lowNibble)), false},
        {"buffer of 9990 characters", Reply(Block(1, p)) + std::string(9990, ' '), false},
        {"empty buffer", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Open1(c.buffer).has_value(), c.opens) << c.what;

    // Without a configured key nothing verifies, and nothing throws.
    EXPECT_FALSE(OpenSignedBlock(Reply(Block(1, p)), "[DATA1]", "[EDATA1]", ""));
    EXPECT_FALSE(OpenSignedBlock(Reply(Block(1, p)), "[DATA1]", "[EDATA1]", "E9F8"));
}

TEST(UpgradeNotice, VersionWindowAndForcedForm)
{
    struct Case {
        const char* what;
        int kind;
        int32_t latest, forcedUpTo;
        bool accepted, forced;
        int cachedForcedUpTo;
    } cases[] = {
        {"same version as the program", 1, 20221112, 0, false, false, 0},
        {"one day newer", 1, 20221113, 0, true, false, 0},
        {"last version inside the window", 1, 21100224, 0, true, false, 0},
        {"first version beyond the window", 1, 21100225, 0, false, false, 0},
        {"kind 2 up to the day before: plain", 2, 20230101, 20221111, true, false, 0},
        {"kind 2 up to the program's version: forced", 2, 20230101, 20221112, true, true, 20221112},
        {"kind 1 ignores the forced-up-to version", 1, 20230101, 20300101, true, false, 0},
    };
    for (const auto& c : cases) {
        const auto d = DecideUpgradeNotice(Reply(Block(1, Notice(c.kind, c.latest, c.forcedUpTo))),
                                           TestKey().modulusHex, std::nullopt, "data.example");
        EXPECT_EQ(d.accepted, c.accepted) << c.what;
        if (!d.accepted) {
            EXPECT_FALSE(d.writeCache);
            EXPECT_FALSE(d.showDialog);
            continue;
        }
        EXPECT_EQ(d.forced, c.forced) << c.what;
        EXPECT_TRUE(d.showDialog) << c.what;
        EXPECT_EQ(d.currentVersionText, "20221112");
        EXPECT_EQ(d.latestText, std::to_string(c.latest));
        EXPECT_EQ(d.noticeText, "修复了若干问题");
        EXPECT_EQ(d.upgradePage, "http://data.example/sjxz.htm");
        EXPECT_EQ(CacheFileBytes(d), std::to_string(c.latest) + "\r\n" +
                                         std::to_string(c.cachedForcedUpTo) + "\r\n" +
                                         *platform::Utf8ToGbk("修复了若干问题") + "\r\n")
            << c.what;
        EXPECT_EQ(AfterUpgradeDialog(d.forced, 1),
                  c.forced ? AfterNoticeDialog::CloseWindow : AfterNoticeDialog::KeepCache);
    }
}

TEST(UpgradeNotice, DismissedVersionIsNotShownAgain)
{
    const std::string page = Reply(Block(1, Notice(1, 20230101, 0)));
    // "Don't remind" kept the cache of this version: written again, not shown.
    auto d = DecideUpgradeNotice(page, TestKey().modulusHex, 20230101, "h");
    EXPECT_TRUE(d.writeCache);
    EXPECT_FALSE(d.showDialog);
    // A newer version is shown; "remind next time" deletes the cache.
    d = DecideUpgradeNotice(page, TestKey().modulusHex, 20221201, "h");
    EXPECT_TRUE(d.showDialog);
    EXPECT_EQ(AfterUpgradeDialog(d.forced, 0), AfterNoticeDialog::DeleteCache);
    // A forced notice is shown whatever the cache says.
    d = DecideUpgradeNotice(Reply(Block(1, Notice(2, 20230101, 20230101))), TestKey().modulusHex,
                            20230101, "h");
    EXPECT_TRUE(d.forced);
    EXPECT_TRUE(d.showDialog);
}

TEST(UpgradeNotice, CacheFileRoundTrip)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("tq_notice_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto d = DecideUpgradeNotice(Reply(Block(1, Notice(1, 20230101, 0))),
                                       TestKey().modulusHex, std::nullopt, "h");
    ASSERT_TRUE(platform::WriteFileAtomic(dir / "sj.dat", CacheFileBytes(d)));
    EXPECT_EQ(ReadCachedLatest(dir / "sj.dat"), 20230101);
    EXPECT_EQ(ReadCachedLatest(dir / "absent.dat"), std::nullopt);
    std::filesystem::remove_all(dir);
}

TEST(ServerBlock, ChangeDetection)
{
    const auto [p2, p3] = server::MakeServerPlaintexts(
        "data.example", "GET http://data.example/kjz.txt HTTP/1.1", "T2");
    const std::string page =
        Reply(Block(1, Notice(1, 20230101, 0)) + Block(2, p2) + "\r\n" + Block(3, p3));
    const std::string host = "data.example", line = "GET http://data.example/kjz.txt HTTP/1.1";

    auto d = DecideServerBlock(page, TestKey().modulusHex, host, line, "T2", true, true);
    EXPECT_TRUE(d.accepted);
    EXPECT_FALSE(d.changed);
    EXPECT_FALSE(d.saveSettings);

    d = DecideServerBlock(page, TestKey().modulusHex, host, line, "T1", true, true);
    EXPECT_TRUE(d.changed);
    EXPECT_EQ(d.newDataTag, "T2");
    EXPECT_TRUE(d.saveSettings);
    EXPECT_TRUE(d.startDownload);
    EXPECT_FALSE(
        DecideServerBlock(page, TestKey().modulusHex, host, line, "T1", false, true).startDownload);
    EXPECT_FALSE(
        DecideServerBlock(page, TestKey().modulusHex, host, line, "T1", true, false).startDownload);
    // Host and request line only take part in the comparison.
    d = DecideServerBlock(page, TestKey().modulusHex, "other.example", line, "T2", true, true);
    EXPECT_TRUE(d.changed);
    EXPECT_EQ(d.newDataTag, "T2");

    // A ten-byte tag is stored as nine bytes; compared that way it does not count as new every run.
    const auto [q2, q3] = server::MakeServerPlaintexts(host, line, "ABCDEFGHIJ");
    const std::string tenPage = Reply(Block(2, q2) + Block(3, q3));
    d = DecideServerBlock(tenPage, TestKey().modulusHex, host, line, "ABCDEFGHI", true, true);
    EXPECT_TRUE(d.accepted);
    EXPECT_FALSE(d.changed);

    // Byte 0 must be 0xFF in both blocks.
    Plaintext notFF = p3;
    notFF[0] = 0xFE;
    server::SealPlaintext(notFF);
    EXPECT_FALSE(DecideServerBlock(Reply(Block(2, p2) + Block(3, notFF)), TestKey().modulusHex,
                                   host, line, "T1", true, true)
                     .accepted);
    // One block missing: nothing.
    EXPECT_FALSE(ReadServerBlocks(Reply(Block(2, p2)), TestKey().modulusHex));
}

TEST(PublishKey, ReadsBothPemFormsAndRefusesOthers)
{
    const auto pkcs1 = server::ReadRsaPrivateKey(
        platform::ReadFileBytes(kKeyDir + "testonly_notice_key_rsa.pem").value_or(""));
    EXPECT_EQ(pkcs1.modulusHex, TestKey().modulusHex);
    EXPECT_EQ(pkcs1.privateExponentHex, TestKey().privateExponentHex);
    EXPECT_EQ(TestKey().modulusHex.size(), 128u);
    EXPECT_THROW(
        server::ReadRsaPrivateKey(
            "-----BEGIN ENCRYPTED PRIVATE KEY-----\nAAAA\n-----END ENCRYPTED PRIVATE KEY-----\n"),
        server::PublishError);
    EXPECT_THROW(server::ReadRsaPrivateKey(
                     "-----BEGIN PRIVATE KEY-----\nMAMCAQA=\n-----END PRIVATE KEY-----\n"),
                 server::PublishError);
    EXPECT_THROW(server::ReadRsaPrivateKey("hello"), server::PublishError);
    EXPECT_THROW(server::MakeNoticePlaintext(1, 20230101, 0, std::string(49, 'x')),
                 server::PublishError);
}

TEST(FetchNotice, WholeReplyWithinTheLimit)
{
    const std::string body = Block(1, Notice(1, 20230101, 0));
    {
        testnet::LoopbackServer server({{testnet::HttpOk(body), 5}});
        const auto r =
            FetchNotice("127.0.0.1", server.Port(),
                        {std::chrono::milliseconds(1000), std::chrono::milliseconds(400)});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.buffer, testnet::HttpOk(body));
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0],
                  "GET http://127.0.0.1/sj.htm HTTP/1.1\r\nHost:127.0.0.1\r\nUser-Agent: " +
                      platform::UserAgent() + "\r\n\r\n");
    }
    {
        testnet::LoopbackServer server({{testnet::HttpOk(std::string(kMaxNoticeBytes, ' '))}});
        EXPECT_EQ(FetchNotice("127.0.0.1", server.Port(),
                              {std::chrono::milliseconds(1000), std::chrono::milliseconds(400)})
                      .code,
                  int(platform::NetStatus::TooLarge));
    }
    {
        testnet::LoopbackServer server({{"", 0, true}});
        EXPECT_EQ(FetchNotice("127.0.0.1", server.Port(),
                              {std::chrono::milliseconds(1000), std::chrono::milliseconds(300)})
                      .code,
                  int(platform::NetStatus::ReceiveFailed));
    }
}
