// The data server's side: the files a static web server hands to the program.
//   kjz.aspx     a short reply holding "|" (the first request of a download)
//   kjz.txt      the element list with scrambled element lines, GBK, CR LF
//   sj.htm       the notice page with the signed blocks [DATA1]..[DATA3]
//   sjxz.htm     the upgrade page
//   qvt/gl.htm   the user guide
#pragma once

#include "netservice/UpgradeNotice.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// Operator mistakes (bad key, bad element file, text too long); what() says what to fix.
struct PublishError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RsaKey {
    std::string modulusHex; // upper-case, no leading zeros (128 digits for 512 bits)
    std::string privateExponentHex;
};

// Reads an unencrypted RSA private key in PEM form ("BEGIN RSA PRIVATE KEY" or "BEGIN
// PRIVATE KEY", as `openssl genrsa 512` writes it). Text before the PEM block is ignored.
// Requires a 512-bit modulus and the public exponent 65537, and checks that the key signs
// what the program verifies.
RsaKey ReadRsaPrivateKey(std::string_view pemText);

// Sets bytes 58-59 to the checksum of bytes 0-57.
void SealPlaintext(netservice::Plaintext& p);
// Block 1: kind, latest version, forced-up-to version, notice text (UTF-8, at most 48 GBK bytes).
netservice::Plaintext MakeNoticePlaintext(int kind, int32_t latest, int32_t forcedUpTo,
                                          std::string_view noticeTextUtf8);
// Blocks 2 and 3: host (at most 30 bytes), request line (70) and data tag (10).
std::pair<netservice::Plaintext, netservice::Plaintext>
MakeServerPlaintexts(std::string_view host, std::string_view requestLine, std::string_view dataTag);
// The signature as decimal digits: plaintext^d mod n.
std::string SignPlaintext(const netservice::Plaintext& p, const RsaKey& key);
// "[DATAk]" + the digits in lines of 64 + "[EDATAk]".
std::string SignedBlockText(int number, std::string_view digits);

// kjz.txt from the lines of a kjz.dat (UTF-8): whole records only, the element lines
// scrambled, GBK, CR LF. Throws PublishError when the list would not pass the program's checks.
// The element file (UTF-8 lines, 7 per record) for the targets "CATNR=NAME[:MAG:SIZE]" of
// namesOption, in that order, from a file in the public source's format: per target the
// newest set that passes every check. PublishError when a target is missing or unusable.
std::vector<std::string> ElementFileFromTle(std::string_view tleText, const std::string& namesOption);

std::string BuildElementListFile(const std::vector<std::string>& elementFileLines);

struct NoticeSettings {
    int kind = 1; // 2: the notice may force the upgrade
    int32_t latest = netservice::kProgramVersion;
    int32_t forcedUpTo = 0;
    std::string text; // UTF-8
    std::string host; // server fields of blocks 2 and 3
    std::string requestLine;
    std::string dataTag;
};
std::string BuildNoticePage(const NoticeSettings& notice, const RsaKey& key);

std::string BuildFirstReply();
std::string BuildUpgradePage(const std::string& webAddress, int32_t latest,
                             const std::string& noticeText);
std::string BuildGuidePage(const std::string& webAddress);

// Relative path → content.
using PublishedFiles = std::map<std::string, std::string>;
PublishedFiles BuildPublishedFiles(const std::vector<std::string>& elementFileLines,
                                   const NoticeSettings& notice, const RsaKey& key,
                                   const std::string& webAddress);
// Writes every file atomically below the folder (created as needed); false on the first failure.
bool WritePublishedFiles(const std::filesystem::path& folder, const PublishedFiles& files,
                         std::string& failedPath);

} // namespace server
