// tiaoqiong-publish: writes the data server's files from an element file and a notice.
#include "server/Publish.h"

#include "buildconfig.h"
#include "netservice/ElementDownload.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* kUsage =
    "usage: tiaoqiong-publish --key KEY.pem (--kjz kjz.dat | --from-tle FILE --names LIST) --out DIR\n"
    "                         [--notice TEXT] [--latest YYYYMMDD] [--kind 1|2] [--forced-up-to "
    "YYYYMMDD]\n"
    "                         [--host NAME] [--request-line LINE] [--tag TAG] [--web-address URL]\n"
    "       tiaoqiong-publish --key KEY.pem --print-modulus\n"
    "Writes kjz.aspx, kjz.txt, sj.htm, sjxz.htm and qvt/gl.htm into DIR.\n"
    "--latest defaults to the program's own version (no upgrade offered); --kind 2 with\n"
    "--forced-up-to V makes every program version up to V upgrade. --host, --request-line and\n"
    "--tag are the server fields of the notice (defaults: the built-in data server, its list\n"
    "request, an empty tag); a change of them makes programs with automatic update download.\n"
    "--from-tle FILE takes the newest usable set of each target from a file in the public\n"
    "source's format; --names 48274=中国空间站,25544=国际空间站 gives the targets in order\n"
    "(CATNR=NAME[:MAG:SIZE], magnitude at 300 km, size in metres).\n"
    "--print-modulus prints the 128 hex digits to build the program with (TQ_NOTICE_MODULUS).\n";

struct Usage {
    std::string what;
};

int ParseVersion(const std::string& text, const char* what)
{
    const auto v = platform::TextToInt(text);
    if (!v || *v < 0 || *v > 99991231)
        throw Usage{std::string(what) + " must be a version yyyymmdd"};
    return int(*v);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string keyFile, kjzFile, outDir, tleFile, names;
    server::NoticeSettings notice;
    notice.host = TQ_DATA_HOST;
    std::string webAddress = TQ_WEB_ADDRESS;
    bool printModulus = false, requestLineGiven = false;
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= args.size()) throw Usage{a + " needs a value"};
                return args[++i];
            };
            if (a == "--help" || a == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            } else if (a == "--key")
                keyFile = value();
            else if (a == "--kjz")
                kjzFile = value();
            else if (a == "--from-tle")
                tleFile = value();
            else if (a == "--names")
                names = value();
            else if (a == "--out")
                outDir = value();
            else if (a == "--notice")
                notice.text = value();
            else if (a == "--latest")
                notice.latest = ParseVersion(value(), "--latest");
            else if (a == "--forced-up-to")
                notice.forcedUpTo = ParseVersion(value(), "--forced-up-to");
            else if (a == "--kind") {
                const auto v = platform::TextToInt(value());
                if (!v || *v < 0 || *v > 255)
                    throw Usage{"--kind must be 1 (plain) or 2 (may force the upgrade)"};
                notice.kind = int(*v);
            } else if (a == "--host")
                notice.host = value();
            else if (a == "--request-line") {
                notice.requestLine = value();
                requestLineGiven = true;
            } else if (a == "--tag")
                notice.dataTag = value();
            else if (a == "--web-address")
                webAddress = value();
            else if (a == "--print-modulus")
                printModulus = true;
            else
                throw Usage{"unknown argument \"" + a + "\""};
        }
        if (keyFile.empty()) throw Usage{"--key is required"};
        if (!printModulus && ((kjzFile.empty() == tleFile.empty()) || outDir.empty()))
            throw Usage{"--out and one of --kjz, --from-tle are required"};
        if (!tleFile.empty() && names.empty()) throw Usage{"--from-tle needs --names"};
        if (notice.kind != 2 && notice.forcedUpTo != 0)
            throw Usage{"--forced-up-to needs --kind 2"};
        if (notice.latest >= netservice::kVersionLimit)
            throw Usage{"--latest lies beyond what programs accept"};
    } catch (const Usage& u) {
        std::fprintf(stderr, "tiaoqiong-publish: %s\n%s", u.what.c_str(), kUsage);
        return 2;
    }
    if (!requestLineGiven) notice.requestLine = netservice::DefaultRequestLine(notice.host);

    try {
        const auto pem = platform::ReadFileBytes(keyFile);
        if (!pem) throw server::PublishError("cannot read the key file " + keyFile);
        const server::RsaKey key = server::ReadRsaPrivateKey(*pem);
        if (printModulus) {
            std::printf("%s\n", key.modulusHex.c_str());
            return 0;
        }
        std::optional<std::vector<std::string>> lines;
        if (!tleFile.empty()) {
            const auto text = platform::ReadFileBytes(tleFile);
            if (!text) throw server::PublishError("cannot read the element sets " + tleFile);
            lines = server::ElementFileFromTle(*text, names);
        } else {
            lines = platform::ReadLines(kjzFile, true);
            if (!lines) throw server::PublishError("cannot read the element file " + kjzFile);
        }
        if (lines->size() % netservice::kRecordLines != 0)
            std::fprintf(stderr,
                         "tiaoqiong-publish: %s: the last %zu line(s) form no whole record and are "
                         "left out\n",
                         kjzFile.c_str(), lines->size() % netservice::kRecordLines);
        const auto files = server::BuildPublishedFiles(*lines, notice, key, webAddress);
        std::string failed;
        if (!server::WritePublishedFiles(outDir, files, failed))
            throw server::PublishError("cannot write " + failed);
        std::printf(
            "wrote %zu records and the notice (version %d%s) to %s\n",
            lines->size() / netservice::kRecordLines, int(notice.latest),
            notice.kind == 2 && notice.forcedUpTo >= netservice::kProgramVersion ? ", forced" : "",
            outDir.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tiaoqiong-publish: %s\n", e.what());
        return 1;
    }
}
