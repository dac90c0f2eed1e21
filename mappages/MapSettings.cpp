/*
 * Supplies the map pages' keys and tile source. BuildPageSettings takes them from the build;
 * ApplyMapSettingsFile may then replace the tile template and attribution from the data folder's
 * settings file. A template is taken only when UsableTileTemplate accepts it, since it is written
 * into a script string on the page. Every other problem line becomes a message and leaves the
 * earlier value in place.
 */
#include "mappages/MapSettings.h"

#include "mappages/MapBuildSettings.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <string_view>

namespace mappages {

namespace {

// An http(s) address with all three tile coordinates, and nothing that could end the
// script string or the page it is written into.
bool UsableTileTemplate(std::string_view url)
{
    if (!url.starts_with("https://") && !url.starts_with("http://")) return false;
    for (const char* part : {"{z}", "{x}", "{y}"})
        if (url.find(part) == std::string_view::npos) return false;
    // Spaces, control bytes, quotes, angle brackets and backslashes are refused; bytes of 0x80 and
    // above pass, because the cast makes them compare as large unsigned values.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == '\'' || c == '<' ||
            c == '>' || c == '\\')
            return false;
    return true;
}

} // namespace

// The keys may be empty as built, which makes the writers use the Leaflet page instead.
PageSettings BuildPageSettings()
{
    PageSettings settings;
    settings.crossingMapKey = TQ_MAP_KEY;
    settings.overviewMapKey = TQ_OVERVIEW_MAP_KEY;
    settings.tiles = {TQ_TILE_URL, TQ_TILE_ATTRIBUTION};
    return settings;
}

std::vector<std::string> ApplyMapSettingsFile(const std::filesystem::path& dataFolder,
                                              TileSource& tiles)
{
    std::vector<std::string> problems;
    const std::filesystem::path path = dataFolder / kMapSettingsFile;
    std::error_code ec;
    // A missing file, or one whose existence cannot be checked, leaves tiles as they are and
    // reports nothing.
    if (!std::filesystem::exists(path, ec)) return problems;
    const auto lines = platform::ReadLines(path, false);
    if (!lines) {
        problems.push_back(std::string(kMapSettingsFile) + ": 无法读取, 地图页用默认的瓦片来源");
        return problems;
    }
    // Edits go to a copy that is assigned back at the end, so a later valid tiles= line overrides
    // an earlier one.
    TileSource read = tiles;
    for (size_t i = 0; i < lines->size(); ++i) {
        std::string_view line = platform::Trim((*lines)[i]);
        // Three leading marker bytes are stripped from the first line only, and the rest is
        // trimmed again.
        if (i == 0 && line.starts_with("\xEF\xBB\xBF")) line = platform::Trim(line.substr(3));
        if (line.empty() || line.front() == '#') continue;
        const std::string where =
            std::string(kMapSettingsFile) + " 第" + std::to_string(i + 1) + "行: ";
        // A line without '=' gets an empty key and so falls through to the unknown-line message.
        const size_t eq = line.find('=');
        const std::string_view key =
            eq == std::string_view::npos ? std::string_view() : platform::Trim(line.substr(0, eq));
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view() : platform::Trim(line.substr(eq + 1));
        if (key == "tiles") {
            if (UsableTileTemplate(value))
                read.urlTemplate = std::string(value);
            else
                problems.push_back(where + "瓦片地址须以 http:// 或 https:// 开头并含 {z} {x} {y}, "
                                           "已忽略");
        } else if (key == "attribution") {
            // The attribution is taken as written, even when empty.
            read.attribution = std::string(value);
        } else {
            problems.push_back(where + "不认识这一行 (可用 tiles= 和 attribution=), 已忽略");
        }
    }
    tiles = read;
    return problems;
}

} // namespace mappages
