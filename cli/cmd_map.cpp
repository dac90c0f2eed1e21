// map TIME --out FILE: the world map at a local time, as the live view shows it.
#include "charts/EarthMap.h"
#include "charts/WorldMap.h"
#include "cli/Output.h"
#include "cli/Tracking.h"
#include "platform/Files.h"
#include "platform/Jpeg.h"
#include "platform/Text.h"

#include <cstdio>

namespace {

// TIME must be one argument, so a time with a space needs quoting. Any second argument is refused.
int RunMap(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    cli::RefuseTableOptions(options, "map");
    std::vector<std::string> args = argsIn;
    const auto out = cli::TakeOption(args, "--out");
    if (!out) throw cli::UsageError("map needs --out FILE");
    if (args.size() != 1) throw cli::UsageError("map needs one TIME (local, yyyy/M/d H:mm:ss)");
    const auto time = platform::TextToDateTime(args[0]);
    if (!time) throw cli::UsageError("bad time \"" + args[0] + "\" (use yyyy/M/d H:mm:ss)");

    tracking::TrackingState state;
    cli::PrepareTracking(options, state);
    // If e.jpg fails to decode, only a warning is printed and the map is still drawn on the plain
    // background.
    const charts::WorldMap map = charts::LoadWorldMap(tracking::DataFile(state, "e.jpg"));
    if (!map.decoded)
        std::fprintf(stderr, "tiaoqiong-cli: e.jpg: %s (plain map used)\n", map.error.c_str());

    // A fixed-size canvas of kMapWidth × kMapHeight; the usage text gives this as 750 × 375.
    platform::Bitmap32 picture(charts::kMapWidth, charts::kMapHeight);
    platform::Canvas canvas(picture);
    charts::MapLayers layers;
    // The local time given is drawn on the map as its label text.
    charts::DrawWorldMap(canvas, map.image, layers, state, *time, platform::DateTimeToText(*time),
                         0);
    std::string error;
    // A failed encode returns exit 1 with the encoder's error text.
    if (!platform::EncodeJpeg(picture, platform::PathFromUtf8(*out), &error)) {
        std::fprintf(stderr, "tiaoqiong-cli: 保存文件失败: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

const cli::RegisterCommand
    reg("map", "map TIME --out FILE   world map at a local time (JPEG, 750 x 375)", &RunMap);

} // namespace
