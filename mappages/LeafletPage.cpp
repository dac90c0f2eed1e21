/*
 * Builds a self-contained HTML map page, as lines of text, for a transit's centre line.
 * LeafletPageLines writes the head with Leaflet's style and script inlined and the page's own
 * style, then a bar with the coordinate box, copy button and ground-height box, then the map, an
 * optional notice, and finally a script block. That block holds PageData's tqPage object followed
 * by kPageScript, which takes everything it shows from tqPage. The script draws the lines, bands
 * and closest point for the chosen ground height, marks the site, lays out labels on every zoom
 * and fills the coordinate box on a click. Text bound for the script goes through JsText, and text
 * bound for the markup goes through Html.
 */
#include "mappages/LeafletPage.h"

#include "mappages/LeafletAssets.h"
#include "mappages/PageText.h"
#include "platform/Text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace mappages {

namespace {

// One font for the label boxes and for the script that measures them, so labels that the
// script keeps apart do not touch on screen.
constexpr const char* kFontFamilies =
    "\"Microsoft YaHei\", \"PingFang SC\", \"Noto Sans CJK SC\", \"WenQuanYi Micro Hei\", "
    "sans-serif";

// A JavaScript string literal (double quotes) whose every non-ASCII character is a \u
// escape, so the page stays ASCII like the provider pages.
std::string JsText(std::string_view utf8)
{
    const std::string plain = JsStringText(utf8);
    std::string out = "\"";
    size_t i = 0;
    while (i < plain.size()) {
        const auto c = static_cast<unsigned char>(plain[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // The lead byte gives the number of continuation bytes: three from 0xF0, two from 0xE0,
        // one from 0xC0. A byte from 0x80 to 0xBF cannot start a character and gets -1. cp starts
        // with the lead byte's payload bits.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        uint32_t cp = extra == 3 ? (c & 0x07u) : extra == 2 ? (c & 0x0Fu) : (c & 0x1Fu);
        // A sequence counts only with a real lead byte below 0xF5, beyond which code points would
        // pass U+10FFFF, and with all of its continuation bytes inside the string, the last one
        // sitting at i + extra.
        bool ok = extra > 0 && c < 0xF5 && i + size_t(extra) < plain.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(plain[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3Fu);
        }
        // A broken sequence becomes U+FFFD and only its lead byte is consumed, so the bytes after
        // it are read afresh on the next round.
        if (!ok) {
            cp = 0xFFFD;
            extra = 0;
        }
        char buf[16];
        if (cp >= 0x10000) {
            const uint32_t v = cp - 0x10000;
            std::snprintf(buf, sizeof buf, "\\u%04X\\u%04X", unsigned(0xD800 + (v >> 10)),
                          unsigned(0xDC00 + (v & 0x3FF)));
        } else {
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(cp));
        }
        out += buf;
        // Moves past the lead byte and its continuation bytes.
        i += size_t(extra) + 1;
    }
    return out + "\"";
}

std::string Html(std::string_view utf8)
{
    // Markup text is HTML-escaped first, then passed through CharRefs.
    return CharRefs(platform::HtmlEscape(utf8));
}

// A band width as the page data holds it: absent, or a positive number of km.
std::string BandKm(double km)
{
    // NaN, infinite, zero and negative widths all give "0", and the script draws a band and its
    // legend entry only for widths above zero.
    return std::isfinite(km) && km > 0 ? Num(km) : "0";
}

// [lon, lat, the label's whole degrees, time text, body azimuth, body altitude].
std::string PointData(const PathPoint& p)
{
    // These are the six fields the script reads by index. p[0] and p[1] place the point, p[2] and
    // p[3] make its label from the time and degrees, and p[4] and p[5] steer the shift to another
    // ground height. The label's degrees are the altitude rounded to the nearest whole number
    // (29.5 gives 30), while p[5] keeps the full value.
    return "[" + Num(p.longitude) + "," + Num(p.latitude) + "," +
           platform::IntToText(std::llround(p.altitude)) + "," + JsText(p.timeText) + "," +
           Num(p.azimuth) + "," + Num(p.altitude) + "]";
}

std::string PageData(const LeafletPage& page)
{
    // tqPage is a global that the script reads through window.tqPage, so this block must run
    // before kPageScript.
    std::string d = "var tqPage = {\n";
    // The script never reads overview; the flag only shapes the bar that LeafletPageLines writes.
    d += "overview: " + std::string(page.overview ? "true" : "false") + ",\n";
    // Longitude comes first, as in the points. The script puts the site marker on the copy of the
    // world nearest the centre of the line's bounds, so a line near the antimeridian and its site
    // appear side by side.
    d += "site: [" + Num(page.site.longitude) + "," + Num(page.site.latitude) + "],\n";
    d += "tiles: " + JsText(page.tiles.urlTemplate) + ",\n";
    d += "attribution: " + JsText(page.tiles.attribution) + ",\n";
    // For each width above zero, the script draws a polygon halfKm either side of each line that
    // has two or more points. Every vertex is pushed out along the normal of the segment between
    // its neighbours, converted from km to degrees by the ellipsoid's local scales; vertices whose
    // neighbours coincide are skipped. A legend in the bottom-left corner appears only when at
    // least one band was drawn.
    d += "pathHalfWidthKm: " + BandKm(page.bands.pathHalfWidthKm) + ",\n";
    d += "uncertaintyHalfWidthKm: " + BandKm(page.bands.uncertaintyHalfWidthKm) + ",\n";
    d += "font: " + JsText(kFontFamilies) + ",\n";
    // Fixed texts that the script shows go through JsText so they stay ASCII inside the script.
    // fit and fitTitle label the button that refits the view to the line's bounds.
    d += "text: {site: " + JsText("观测位置") + ", degree: " + JsText("度") +
         ", copied: " + JsText("已复制") + ", copyByHand: " + JsText("请按 Ctrl+C 复制") +
         ", clickFirst: " + JsText("请先在地图上点选观测点") + ", fit: " + JsText("全线") +
         ", fitTitle: " + JsText("显示整条路径") + ", pathBand: " + JsText("可见带 ±") +
         ", uncertaintyBand: " + JsText("误差带 ±") + ", closest: " + JsText("离观测位置最近 ") +
         "},\n";
    // This is the height the lines were traced at. When the box asks for another height h, the
    // script moves each point towards the body's azimuth by the distance km that solves tan(e)·km
    // + km²/(2·6371) = h - heightKm; for example, 1 km higher with the body at 45° moves it about
    // 1 km. When that equation has no real root, the script uses (h - heightKm)/tan(e) instead,
    // and equal heights leave the point where it is.
    d += "heightKm: " + Num(page.heightKm) + ",\n";
    // null leaves out the closest-approach marker. Otherwise the marker is shifted to the box's
    // height like the lines and labelled with its time text.
    d += "closest: " + (page.closest ? PointData(*page.closest) : std::string("null")) + ",\n";
    // Points and lines are separated by a comma and newline, with none after the last; two lines
    // of two points and one point give "[a,\nb],\n[c]\n". The script unwraps each line's
    // longitudes so neighbouring points differ by at most 180°, turning 179 then -179 into 179
    // then 181. The bounds come once from the lines as traced, and when no line has a point the
    // view centres on the site at zoom 8.
    d += "lines: [\n";
    for (size_t l = 0; l < page.lines.size(); ++l) {
        d += "[";
        const auto& line = page.lines[l];
        for (size_t i = 0; i < line.size(); ++i) {
            if (i > 0) d += ",\n";
            d += PointData(line[i]);
        }
        d += l + 1 < page.lines.size() ? "],\n" : "]\n";
    }
    // Closes the lines array and the object literal that the script's first statement reads.
    d += "]\n};";
    return d;
}

// The page's behaviour; everything it shows comes from tqPage.
constexpr const char* kPageScript = R"js((function () {
'use strict';
var page = window.tqPage;
var map = L.map('map', {zoomControl: true});
window.tqMap = map;
L.tileLayer(page.tiles, {maxZoom: 19, attribution: page.attribution}).addTo(map);

// Longitudes made continuous along a line, so one over the antimeridian takes the short way.
function unwrap(line) {
  var out = [], prev = null;
  for (var i = 0; i < line.length; i++) {
    var lon = line[i][0];
    if (prev !== null) {
      while (lon - prev > 180) lon -= 360;
      while (lon - prev < -180) lon += 360;
    }
    out.push(L.latLng(line[i][1], lon));
    prev = lon;
  }
  return out;
}
// The line for a ground height h (km), traced at page.heightKm: each point moved towards the
// body's azimuth to where its ray stands h - heightKm higher above the curved ground (h cot e
// with the ground's drop over that distance), on the WGS-84 ellipsoid's local scale.
var E2 = 0.00669437999014;
function scales(latDeg) {
  var s = Math.sin(latDeg * Math.PI / 180), w = 1 - E2 * s * s;
  return {x: Math.PI / 180 * 6378.137 / Math.sqrt(w) * Math.cos(latDeg * Math.PI / 180),
          y: Math.PI / 180 * 6378.137 * (1 - E2) / (w * Math.sqrt(w))};
}
function atHeight(p, h) {
  var dh = h - page.heightKm;
  if (dh === 0) return p;
  var t = Math.tan(p[5] * Math.PI / 180), q = t * t + 2 * dh / 6371.0;
  var km = q >= 0 ? 2 * dh / (Math.sqrt(q) + t) : dh / t;
  var k = scales(p[1]), a = p[4] * Math.PI / 180, out = p.slice();
  out[0] = p[0] + km * Math.sin(a) / k.x;
  out[1] = p[1] + km * Math.cos(a) / k.y;
  return out;
}
var height = page.heightKm;
var lines = page.lines.map(unwrap);
var bounds = L.latLngBounds([]);
lines.forEach(function (ll) { ll.forEach(function (p) { bounds.extend(p); }); });
fitLine(); // the view first: what is drawn into a layer group needs it
// A longitude on the copy of the world where the line is.
function nearLine(lng) {
  if (!bounds.isValid()) return lng;
  var mid = bounds.getCenter().lng;
  while (lng - mid > 180) lng -= 360;
  while (lng - mid < -180) lng += 360;
  return lng;
}

// The band of halfKm either side of a line, on the WGS-84 ellipsoid's local scale.
function band(ll, halfKm) {
  var left = [], right = [];
  for (var i = 0; i < ll.length; i++) {
    var a = ll[Math.max(i - 1, 0)], b = ll[Math.min(i + 1, ll.length - 1)];
    var k = scales(ll[i].lat), kx = k.x, ky = k.y;
    var tx = (b.lng - a.lng) * kx, ty = (b.lat - a.lat) * ky;
    var len = Math.sqrt(tx * tx + ty * ty);
    if (!(len > 0)) continue;
    var nx = -ty / len * halfKm, ny = tx / len * halfKm;
    left.push([ll[i].lat + ny / ky, ll[i].lng + nx / kx]);
    right.push([ll[i].lat - ny / ky, ll[i].lng - nx / kx]);
  }
  return left.concat(right.reverse());
}

// Bands, points, lines and the closest approach for the height in the box.
var lineLayer = L.layerGroup().addTo(map);
function drawLines() {
  lineLayer.clearLayers();
  var shown = page.lines.map(function (line) {
    return line.map(function (p) { return atHeight(p, height); });
  });
  window.tqShown = shown;
  lines = shown.map(unwrap);
  var bands = [];
  [[page.uncertaintyHalfWidthKm,
    {color: '#e67e00', weight: 1, dashArray: '6 4', fillOpacity: 0.15}],
   [page.pathHalfWidthKm, {color: '#3050ff', weight: 1, fillOpacity: 0.25}]].forEach(function (b) {
    if (!(b[0] > 0)) return;
    var style = Object.assign({interactive: false, className: 'tq-band'}, b[1]);
    lines.forEach(function (ll) {
      if (ll.length < 2) return;
      bands.push(L.polygon(band(ll, b[0]), style).addTo(lineLayer));
    });
  });
  window.tqBands = bands;
  var dot = {radius: 2, color: 'blue', weight: 2, opacity: 0.5, interactive: false};
  window.tqLines = lines.map(function (ll) {
    ll.forEach(function (p) { L.circleMarker(p, dot).addTo(lineLayer); });
    return L.polyline(ll, {color: 'blue', weight: 3, opacity: 0.6, interactive: false})
      .addTo(lineLayer);
  });
  window.tqClosest = null;
  if (page.closest) {
    var c = atHeight(page.closest, height);
    window.tqClosest = L.circleMarker(L.latLng(c[1], nearLine(c[0])), {radius: 5,
      color: '#008000', weight: 2, fillColor: '#30d030', fillOpacity: 0.9, interactive: false})
      .bindTooltip(page.text.closest + c[3], {permanent: true, direction: 'right'})
      .addTo(lineLayer);
  }
}
drawLines();
if (window.tqBands.length) {
  var legend = L.control({position: 'bottomleft'});
  legend.onAdd = function () {
    var div = L.DomUtil.create('div', 'tq-legend');
    if (page.pathHalfWidthKm > 0)
      div.innerHTML += '<div><i style="background:rgba(48,80,255,0.4)"></i>' + page.text.pathBand + page.pathHalfWidthKm + ' km</div>';
    if (page.uncertaintyHalfWidthKm > 0)
      div.innerHTML += '<div><i style="background:rgba(230,126,0,0.3)"></i>' + page.text.uncertaintyBand + page.uncertaintyHalfWidthKm + ' km</div>';
    return div;
  };
  legend.addTo(map);
}

// The site, on the copy of the world where the line is.
var siteAt = L.latLng(page.site[1], nearLine(page.site[0]));
L.circleMarker(siteAt, {radius: 7, color: '#b00000', weight: 2, fillColor: '#ff3030', fillOpacity: 0.9})
  .bindTooltip(page.text.site, {permanent: true, direction: 'left', className: 'tq-site'}).addTo(map);

// Labels: every n-th point of a line, n as small as keeps neighbouring labels apart at this
// zoom, and none that would touch a label already placed.
var labelLayer = L.layerGroup().addTo(map);
var measure = document.createElement('canvas').getContext('2d');
measure.font = '12px ' + page.font;
var LABEL_H = 18, LABEL_DX = 8, LABEL_DY = -9, LABEL_PAD = 8;
function esc(t) { return String(t).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;'); }
var labelTexts = page.lines.map(function (line) {
  return line.map(function (p) { return p[3] + ' ' + p[2] + page.text.degree; });
});
var labelWidths = labelTexts.map(function (texts) {
  return texts.map(function (t) { return Math.ceil(measure.measureText(t).width) + LABEL_PAD; });
});
function overlap(a, b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
function layoutLabels() {
  labelLayer.clearLayers();
  var s = map.latLngToLayerPoint(siteAt);
  var placed = [{x: s.x - 90, y: s.y - 14, w: 90, h: 28}]; // the site's own label
  if (window.tqClosest) { // and the closest approach's, to the right of its marker
    var c = map.latLngToLayerPoint(window.tqClosest.getLatLng());
    var text = window.tqClosest.getTooltip().getContent();
    placed.push({x: c.x, y: c.y - 14, w: Math.ceil(measure.measureText(text).width) + 30, h: 28});
  }
  lines.forEach(function (ll, li) {
    var boxes = ll.map(function (p, i) {
      var q = map.latLngToLayerPoint(p);
      return {x: q.x + LABEL_DX, y: q.y + LABEL_DY, w: labelWidths[li][i], h: LABEL_H};
    });
    var n = 1;
    for (; n < ll.length; n++) {
      var apart = true;
      for (var i = 0; i + n < ll.length && apart; i += n) apart = !overlap(boxes[i], boxes[i + n]);
      if (apart) break;
    }
    for (var j = 0; j < ll.length; j += n) {
      var box = boxes[j];
      if (placed.some(function (o) { return overlap(o, box); })) continue;
      placed.push(box);
      L.marker(ll[j], {
        interactive: false, keyboard: false,
        icon: L.divIcon({className: 'tq-label', html: esc(labelTexts[li][j]),
                         iconSize: [box.w, LABEL_H], iconAnchor: [-LABEL_DX, -LABEL_DY]})
      }).addTo(labelLayer);
    }
  });
}
map.on('zoomend', layoutLabels);

function fitLine() {
  if (bounds.isValid()) map.fitBounds(bounds, {padding: [40, 40], maxZoom: 13});
  else map.setView([page.site[1], page.site[0]], 8);
}
var fit = L.control({position: 'topleft'});
fit.onAdd = function () {
  var a = L.DomUtil.create('a', 'tq-fit leaflet-bar');
  a.href = '#';
  a.id = 'fitLine';
  a.title = page.text.fitTitle;
  a.textContent = page.text.fit;
  L.DomEvent.disableClickPropagation(a);
  L.DomEvent.on(a, 'click', function (e) { L.DomEvent.preventDefault(e); fitLine(); });
  return a;
};
fit.addTo(map);
fitLine();
layoutLabels();

// A click gives the spot in WGS-84; the tiles are WGS-84 already, so the offset is 0.
var box = document.getElementById('lnglatStr');
var link = null;
var pin = L.divIcon({className: 'tq-pin', iconSize: [24, 36], iconAnchor: [12, 36],
  html: '<svg width="24" height="36" viewBox="0 0 24 36"><path d="M12 35C12 35 2 20 2 12a10 10 0 0 1 20 0c0 8-10 23-10 23z" fill="#1060e0" stroke="#fff" stroke-width="2"/><circle cx="12" cy="12" r="4" fill="#fff"/></svg>'});
var clickMarker = L.marker([0, 0], {icon: pin, keyboard: false});
clickMarker.on('click', function () { if (link) window.open(link, '_blank'); });
map.on('click', function (e) {
  var w = e.latlng.wrap();
  box.value = w.lng.toFixed(6) + ',' + w.lat.toFixed(6) + 'FZ(0,0)';
  clickMarker.setLatLng(e.latlng).addTo(map);
  link = 'https://api.map.baidu.com/marker?location=' + w.lat + ',' + w.lng +
    '&title=A&content=A&output=html&coord_type=wgs84&src=webapp.baidu.openAPIdemo';
});

var said = document.getElementById('copyResult');
function say(t) { said.textContent = t; }
document.getElementById('copy').addEventListener('click', function () {
  var text = box.value;
  if (!text) { say(page.text.clickFirst); return; }
  function byHand() {
    box.focus();
    box.select();
    var ok = false;
    try { ok = document.execCommand('copy'); } catch (err) { ok = false; }
    say(ok ? page.text.copied : page.text.copyByHand);
  }
  if (navigator.clipboard && window.isSecureContext)
    navigator.clipboard.writeText(text).then(function () { say(page.text.copied); }, byHand);
  else
    byHand();
});

// The ground height box: the line as seen from that height, labels laid out anew.
var heightBox = document.getElementById('groundHeight');
heightBox.addEventListener('input', function () {
  var h = parseFloat(heightBox.value);
  if (!isFinite(h) || h < -0.5 || h > 9) return;
  height = h;
  drawLines();
  layoutLabels();
});

var notice = document.getElementById('notice');
if (notice)
  document.getElementById('noticeClose').addEventListener('click', function () { notice.style.display = 'none'; });
})();)js";

} // namespace

// The page's lines run in this order: head, bar, map, optional notice, script. Every id the script
// needs appears before the script block.
std::vector<std::string> LeafletPageLines(const LeafletPage& page)
{
    // The address appears both as the link's text and as its href, so it is escaped once here.
    const std::string address = Html(page.webAddress);
    // "(address)" after the program's name; nothing when the build names no web address.
    const std::string addressNote = address.empty() ? "" : "(" + address + ")";
    std::vector<std::string> L;
    // The head carries Leaflet's style and script inline, then the page's own rules. The body is a
    // column whose map takes whatever space the bar leaves, and .tq-label uses the same 12px font
    // and 18px height that the script measures its label boxes with.
    L.insert(L.end(),
             {
                 "<!DOCTYPE html>",
                 "<html lang=\"zh-CN\">",
                 "<head>",
                 "<meta charset=\"utf-8\">",
                 "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">",
                 "<title>" + Html(page.title) + "</title>",
                 "<style>",
                 kLeafletStyle,
                 "</style>",
                 "<style>",
                 std::string("html, body {height: 100%; margin: 0; font-family: ") + kFontFamilies +
                     ";}",
                 "body {display: flex; flex-direction: column;}",
                 "#bar {padding: 6px 10px; font-size: 14px; line-height: 24px; color: #0000FF; "
                 "font-weight: bold;}",
                 "#bar input {font-size: 14px;}",
                 "#copyResult {color: #008000; margin: 0 6px;}",
                 "#groundHeightHint {color: #666; font-weight: normal;}",
                 "#map {flex: 1; min-height: 200px;}",
                 std::string(".tq-label {font: 12px/18px ") + kFontFamilies +
                     "; color: blue; background: rgba(255,255,255,0.75); border: 1px solid #ccc; "
                     "border-radius: 5px; box-sizing: border-box; padding: 0 3px; "
                     "white-space: nowrap; overflow: hidden;}",
                 ".tq-pin {background: none; border: none;}",
                 ".tq-fit {display: block; background: #fff; padding: 0 6px; line-height: 30px; "
                 "font-size: 13px; color: #000; text-decoration: none;}",
                 ".tq-legend {background: rgba(255,255,255,0.85); padding: 4px 8px; "
                 "font-size: 12px; border-radius: 4px;}",
                 ".tq-legend i {display: inline-block; width: 14px; height: 10px; "
                 "margin-right: 6px;}",
                 "#notice {position: absolute; z-index: 1000; left: 50%; top: 50%; "
                 "transform: translate(-50%, -50%); width: 400px; max-width: 92%; "
                 "max-height: 80%; overflow: auto; background: #fff; border-radius: 6px; "
                 "box-shadow: 0 2px 12px rgba(0,0,0,0.4); padding: 12px 16px; font-size: 14px; "
                 "line-height: 22px;}",
                 "#notice h3 {margin: 0 0 8px; font-size: 16px; color: #c00000;}",
                 "#notice button {margin-top: 10px; font-size: 14px;}",
                 "</style>",
                 "<script>",
                 kLeafletScript,
                 "</script>",
                 "</head>",
                 "<body>",
                 "<div id=\"bar\">",
             });
    // For this button, the script copies the box through the clipboard API when it has one in a
    // secure context. Otherwise it selects the box and uses the copy command. It then reports in
    // copyResult whether the copy worked, or, when the box is empty, that a spot must be clicked
    // first.
    const std::string copy = "<button type=\"button\" id=\"copy\">" + CharRefs("复制") +
                             "</button><span id=\"copyResult\"></span>";
    // Both branches put the lnglatStr box and the copy button into the bar, where the script looks
    // them up by id. A click on the map writes the spot's wrapped longitude and latitude to six
    // decimals, plus a fixed suffix, into that box, and sets a pin whose click opens a map link
    // for the spot.
    if (page.overview) {
        L.push_back("<div>" +
                    CharRefs("放大地图，在地图上凌日地点轨迹上找到合适的观测点，然后点击鼠标左键，"
                             "经纬度会出现右侧的编辑框里，可以复制使用") +
                    "<input type=\"text\" id=\"lnglatStr\" value=\"\" size=\"40\">" + copy +
                    "</div>");
    } else {
        L.insert(L.end(),
                 {
                     "<div>" +
                         CharRefs("放大地图，在地图上凌日地点轨迹上找到合适的观测点，"
                                  "然后点击鼠标左键，经纬度会出现在后面的编辑框里，"
                                  "需要整体复制粘贴到软件里使用") +
                         "</div>",
                     "<div><input type=\"text\" id=\"lnglatStr\" value=\"\" size=\"40\">" + copy +
                         CharRefs("手机上点击定位标记可以打开百度地图APP进行导航到观测点"
                                  "(可以通过微信等把此htm文件传到手机用浏览器打开)") +
                         "</div>",
                     "<div>" + CharRefs("出发前往观测点前请再次刷新预报 眺穹之空间站追踪软件") +
                         (address.empty() ? std::string()
                                          : "<a href=\"" + address + "\" target=\"_blank\">" +
                                                address + "</a>") +
                         "</div>",
                 });
    }
    // The height the line is drawn for; the page redraws it as the box changes.
    const char* toward = page.kind == TransitKind::Solar ? "太阳" : "月亮";
    // The box's limits, -0.5 to 9 km, match the script, which ignores input outside them or input
    // that is not a number. Any other value redraws the lines, bands and closest point and lays
    // the labels out again. The box starts at page.heightKm, so the first drawing shifts nothing.
    L.push_back(
        "<div>" + CharRefs("地面海拔") +
        " <input type=\"number\" id=\"groundHeight\" step=\"0.01\" min=\"-0.5\" "
        "max=\"9\" value=\"" +
        Num(page.heightKm) + "\" style=\"width: 6em\"> " + CharRefs("公里") +
        " <span id=\"groundHeightHint\">" +
        CharRefs(std::string("中心线按此地面海拔画出：站得越高，中心线越偏向") + toward + "方向") +
        "</span></div>");
    // Closes the bar; the map div after it takes the rest of the column.
    L.push_back("</div>");
    L.push_back("<div id=\"map\"></div>");
    // Only full pages carry the notice, and the script binds its close button only when the notice
    // is there.
    if (!page.overview) {
        std::string notice;
        // In both notices, text from AgeNoticeText(page.bands) goes into the last point, and
        // addressNote follows the program's name when the build has an address.
        if (page.kind == TransitKind::Solar) {
            notice = CharRefs("1.空间站凌日适合有专门设备和经验的天文爱好者拍摄<br>"
                              "2.拍摄凌日必须在望远镜或相机镜头端加装专门的巴德膜，"
                              "并确保安装牢固<br>"
                              "3.任何情况下都不要直接用肉眼或普通望远镜直接看太阳,"
                              "严重将导致失明!!!<br>"
                              "4.出发前往拍摄点前请用 眺穹之空间站追踪软件") +
                     addressNote +
                     CharRefs(" 刷新凌日预报<br>5." + AgeNoticeText(page.bands) +
                              "只推荐距离近的凌日凌月。"
                              "软件里一些距离远的凌日凌月预报用于熟悉软件操作");
        } else {
            notice = CharRefs("1.出发前往拍摄点前请用 眺穹之空间站追踪软件") + addressNote +
                     CharRefs(" 刷新预报<br>2." + AgeNoticeText(page.bands) +
                              "只推荐距离近的凌日凌月。"
                              "软件里一些距离远的凌日凌月预报用于熟悉软件操作");
        }
        L.insert(L.end(), {
                              "<div id=\"notice\"><h3>" + CharRefs("重要提示读后再关闭") + "</h3>",
                              "<div id=\"noticeText\">" + notice + "</div>",
                              "<button type=\"button\" id=\"noticeClose\">" + CharRefs("关闭") +
                                  "</button></div>",
                          });
    }
    // The script comes last in the body, so the map div and the bar's ids exist when it runs, and
    // the tqPage data precedes the code that reads it. On each zoom and each height change, the
    // script picks the smallest step n for which every n-th label box of a line clears the next
    // one. It then drops any label that would touch one already placed, starting from boxes kept
    // for the site's and the closest point's labels.
    L.insert(L.end(), {"<script>", PageData(page), kPageScript, "</script>", "</body>", "</html>"});
    return L;
}

} // namespace mappages
