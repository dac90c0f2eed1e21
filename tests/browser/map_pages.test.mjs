// The map pages as a user opens them: written by tiaoqiong-cli (and by write_fixture_pages
// for what the command line cannot make yet), opened from file:// in headless chromium,
// with tiles from a server on the loopback address.
//
// Environment (set by CTest): TQ_CLI, TQ_DATA (the data folder), TQ_FIXTURE_WRITER, TQ_OUT
// (screenshots go to TQ_OUT/screenshots); CHROMIUM overrides /usr/bin/chromium.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
const need = (name) => {
  const value = process.env[name];
  assert.ok(value, `${name} is not set (run through ctest)`);
  return value;
};

let puppeteer;
let browser;
const crossingBands = {};
let server;
let tileRequests = 0;
let work;
let shots;
const pages = {};

// Every tile is one of the three test tiles, chosen by position so the grid shows movement.
function startTileServer() {
  const tiles = [0, 1, 2].map((i) => fs.readFileSync(path.join(here, 'tiles', `${i}.png`)));
  server = http.createServer((req, res) => {
    const m = /^\/(\d+)\/(\d+)\/(\d+)\.png$/.exec(req.url);
    if (!m) {
      res.writeHead(404).end();
      return;
    }
    tileRequests++;
    const [z, x, y] = m.slice(1).map(Number);
    res.writeHead(200, { 'Content-Type': 'image/png', 'Access-Control-Allow-Origin': '*' });
    res.end(tiles[(x + y + z) % 3]);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
}

before(async () => {
  assert.ok(fs.existsSync(chromiumPath), `no browser at ${chromiumPath}: install Debian's chromium (setup.sh does)`);
  try {
    puppeteer = (await import('puppeteer-core')).default;
  } catch (err) {
    assert.fail(`puppeteer-core is missing: run "npm ci" in ${here} (setup.sh does): ${err.message}`);
  }
  const port = await startTileServer();
  const tileUrl = `http://127.0.0.1:${port}/{z}/{x}/{y}.png`;
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-browser-'));
  shots = path.join(need('TQ_OUT'), 'screenshots');
  fs.mkdirSync(shots, { recursive: true });

  // The command line reads the tile source from ditu.dat in its data folder.
  const data = path.join(work, 'data');
  fs.mkdirSync(data);
  for (const f of ['kjz.dat', 'set.dat']) fs.copyFileSync(path.join(need('TQ_DATA'), f), path.join(data, f));
  fs.writeFileSync(path.join(data, 'ditu.dat'), `# test tiles\ntiles=${tileUrl}\nattribution=Test tiles\n`);
  const cli = (...args) => execFileSync(need('TQ_CLI'),
    ['--data', data, '--site', '101.76792,36.63887,2.3', '--zone', '8', '--start', '2026/9/21 0:00:00', ...args],
    { encoding: 'utf8' });
  pages.crossing = path.join(work, 'crossing.htm');
  pages.overview = path.join(work, 'overview.htm');
  cli('map-page', 'sun', '--row', '1', '--out', pages.crossing);
  // The crossing's width and line uncertainty as the nearby list gives them.
  const [head, first] = cli('--csv', 'nearby', 'sun').trim().split('\n');
  const cell = (name) => Number(first.split(',')[head.split(',').indexOf(name)]);
  crossingBands.path = Math.round(cell('width_km') / 2 * 10) / 10;
  crossingBands.uncertainty = Math.round(cell('line_unc_km') * 10) / 10;
  cli('map-page', 'sun', '--overview', '--out', pages.overview);
  // The same crossing traced at sea level and at 3 km, for the ground height box.
  for (const h of [0, 3]) {
    pages[`height${h}`] = path.join(work, `height${h}.htm`);
    execFileSync(need('TQ_CLI'), ['--data', data, '--site', `101.76792,36.63887,${h}`,
      '--zone', '8', '--start', '2026/9/21 0:00:00',
      'map-page', 'sun', '--row', '1', '--out', pages[`height${h}`]]);
  }
  execFileSync(need('TQ_FIXTURE_WRITER'), [tileUrl, work]);
  pages.bands = path.join(work, 'bands.htm');
  pages.antimeridian = path.join(work, 'antimeridian.htm');

  browser = await puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    userDataDir: path.join(work, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// Opens a page and keeps every console error, script error and failed request.
async function open(file) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 800 });
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => errors.push(`script: ${e.message}`));
  // Leaflet cancels the tiles still loading when the view moves on: not a failure.
  page.on('requestfailed', (r) => {
    const why = r.failure()?.errorText;
    if (why === 'net::ERR_ABORTED' && r.url().endsWith('.png')) return;
    errors.push(`request: ${r.url()} ${why}`);
  });
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  await page.waitForFunction(() => document.querySelectorAll('.leaflet-tile-loaded').length > 0);
  return { page, errors };
}

const pageData = (page) => page.evaluate(() => window.tqPage);

// Leaflet is up and draws one polyline per line of the page's data, point for point.
async function checkLine(page) {
  const info = await page.evaluate(() => ({
    leaflet: typeof L === 'object' && window.tqMap instanceof L.Map,
    drawn: window.tqLines.map((l) => l.getLatLngs().length),
    data: window.tqPage.lines.map((l) => l.length),
  }));
  assert.ok(info.leaflet, 'Leaflet map is up');
  assert.deepEqual(info.drawn, info.data);
  assert.ok(info.data.reduce((a, b) => a + b, 0) >= 3);
}

// The labels shown are the points' own texts, and no two of them overlap.
async function checkLabels(page) {
  const shown = await page.evaluate(() => [...document.querySelectorAll('.tq-label')].map((e) => {
    const r = e.getBoundingClientRect();
    return { text: e.textContent, x: r.left, y: r.top, w: r.width, h: r.height };
  }));
  const data = await pageData(page);
  const texts = new Set(data.lines.flat().map((p) => `${p[3]} ${p[2]}\u5EA6`));
  assert.ok(shown.length >= 2, `labels shown: ${shown.length}`);
  for (const l of shown) assert.ok(texts.has(l.text), `label "${l.text}" is a point's`);
  for (let i = 0; i < shown.length; i++)
    for (let j = i + 1; j < shown.length; j++) {
      const a = shown[i], b = shown[j];
      const apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
      assert.ok(apart, `labels overlap: "${a.text}" and "${b.text}"`);
    }
  return shown.length;
}

// A click on the pixel of a data point, seen at the closest zoom, puts that point's
// coordinates in the box; the copy button puts the same text on the clipboard.
async function checkClickAndCopy(page, lineIndex, pointIndex) {
  const [lon, lat] = (await pageData(page)).lines[lineIndex][pointIndex];
  const target = await page.evaluate((li, pi) => {
    const p = window.tqLines[li].getLatLngs()[pi];
    window.tqMap.setView(p, 19, { animate: false });
    const c = window.tqMap.latLngToContainerPoint(p);
    const r = document.getElementById('map').getBoundingClientRect();
    return { x: r.left + c.x, y: r.top + c.y };
  }, lineIndex, pointIndex);
  await page.mouse.click(target.x, target.y);
  const text = await page.$eval('#lnglatStr', (e) => e.value);
  const m = /^(-?\d{1,3}\.\d{6}),(-?\d{1,2}\.\d{6})FZ\(0,0\)$/.exec(text);
  assert.ok(m, `box text "${text}"`);
  assert.ok(Math.abs(Number(m[1]) - lon) < 1e-5, `longitude ${m[1]} for ${lon}`);
  assert.ok(Math.abs(Number(m[2]) - lat) < 1e-5, `latitude ${m[2]} for ${lat}`);
  assert.equal(await page.$$eval('.tq-pin', (e) => e.length), 1, 'marker at the clicked point');

  await page.click('#copy');
  await page.waitForFunction(() => document.getElementById('copyResult').textContent !== '');
  assert.equal(await page.$eval('#copyResult', (e) => e.textContent), '\u5DF2\u590D\u5236');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), text);
  return text;
}

async function fitAndShoot(page, name) {
  await page.click('#fitLine');
  await page.waitForNetworkIdle({ idleTime: 300 });
  const file = path.join(shots, `${name}.png`);
  await page.screenshot({ path: file });
  assert.ok(fs.statSync(file).size > 10000);
}

async function grantClipboard(page) {
  const cdp = await page.createCDPSession();
  for (const name of ['clipboard-read', 'clipboard-write'])
    await cdp.send('Browser.setPermission', { permission: { name }, setting: 'granted' });
}

test('crossing page from map-page: line, labels, notice, click, copy', async () => {
  const { page, errors } = await open(pages.crossing);
  await grantClipboard(page);
  assert.equal(await page.title(), '\u773A\u7A79 \u51CC\u65E5\u8DEF\u5F84 2026-09-21 10:59:30');
  await checkLine(page);
  const before = tileRequests;
  const fitted = await checkLabels(page);
  assert.ok(tileRequests > 0 && before > 0, 'tiles came from the local server');

  // The notice stands over the map until it is closed.
  const notice = await page.$eval('#notice', (e) => ({ shown: e.offsetParent !== null, text: e.textContent }));
  assert.ok(notice.shown);
  assert.match(notice.text, /\u91CD\u8981\u63D0\u793A\u8BFB\u540E\u518D\u5173\u95ED/);
  assert.match(notice.text, /\u5DF4\u5FB7\u819C/); // the solar filter warning
  await page.click('#noticeClose');
  assert.equal(await page.$eval('#notice', (e) => e.offsetParent), null);

  // Farther out fewer points carry a label, closer in more of them; never overlapping.
  const zoom = await page.evaluate(() => window.tqMap.getZoom());
  await page.evaluate((z) => window.tqMap.setZoom(z - 2, { animate: false }), zoom);
  const farther = await checkLabels(page);
  await page.evaluate((z) => window.tqMap.setZoom(z + 3, { animate: false }), zoom);
  await checkLabels(page);
  assert.ok(farther < fitted, `labels ${farther} zoomed out, ${fitted} fitted`);

  const data = await pageData(page);
  await checkClickAndCopy(page, 0, Math.floor(data.lines[0].length / 2));
  // The site marker stands at the site itself.
  const site = await page.evaluate(() => {
    let at = null;
    window.tqMap.eachLayer((l) => { if (l.getTooltip && l.getTooltip() && l.getTooltip().getContent() === window.tqPage.text.site) at = l.getLatLng(); });
    return at;
  });
  assert.deepEqual([site.lng, site.lat], [101.76792, 36.63887]);
  // The strip's width and the line's uncertainty as bands, with the list's numbers.
  assert.equal(data.pathHalfWidthKm, crossingBands.path);
  assert.equal(data.uncertaintyHalfWidthKm, crossingBands.uncertainty);
  assert.ok(crossingBands.path > 1 && crossingBands.uncertainty > 0.1, JSON.stringify(crossingBands));
  assert.equal(await page.evaluate(() => window.tqBands.length), 2);
  const legend = await page.$eval('.tq-legend', (e) => e.textContent);
  assert.ok(legend.includes(`${crossingBands.path} km`) && legend.includes(`${crossingBands.uncertainty} km`), legend);
  await fitAndShoot(page, 'crossing');
  assert.deepEqual(errors, []);
  await page.close();
});

test('overview page from map-page: every crossing of the search', async () => {
  const { page, errors } = await open(pages.overview);
  await grantClipboard(page);
  assert.equal(await page.title(), '\u773A\u7A79 \u51CC\u65E5\u8DEF\u5F84\u603B\u89C8 2026-09-21 00:00:00 \u8D77');
  assert.equal(await page.$('#notice'), null);
  await checkLine(page);
  const data = await pageData(page);
  assert.ok(data.lines.length >= 5, `crossings: ${data.lines.length}`);
  await checkLabels(page);
  const last = data.lines.length - 1;
  await checkClickAndCopy(page, last, data.lines[last].length - 1);
  await fitAndShoot(page, 'overview');
  assert.deepEqual(errors, []);
  await page.close();
});

test('bands of path width and uncertainty are drawn at their half-widths', async () => {
  const { page, errors } = await open(pages.bands);
  await checkLine(page);
  const bands = await page.evaluate(() => window.tqBands.map((b) => b.getLatLngs()[0].map((p) => [p.lat, p.lng])));
  assert.equal(bands.length, 2);
  const line = (await pageData(page)).lines[0];
  // The first vertex of each band lies its half-width from the line's first point.
  const km = (a, b) => {
    const r = Math.PI / 180;
    const h = Math.sin((b[0] - a[0]) * r / 2) ** 2 +
      Math.cos(a[0] * r) * Math.cos(b[0] * r) * Math.sin((b[1] - a[1]) * r / 2) ** 2;
    return 2 * 6371.0 * Math.asin(Math.sqrt(h));
  };
  const start = [line[0][1], line[0][0]];
  assert.ok(Math.abs(km(start, bands[0][0]) - 12) < 0.1, `uncertainty ${km(start, bands[0][0])}`);
  assert.ok(Math.abs(km(start, bands[1][0]) - 3.5) < 0.05, `path ${km(start, bands[1][0])}`);
  assert.equal(bands[0].length, 2 * line.length);
  const legend = await page.$eval('.tq-legend', (e) => e.textContent);
  assert.match(legend, /3\.5 km/);
  assert.match(legend, /12 km/);
  assert.match(await page.$eval('#notice', (e) => e.textContent), /\u5237\u65B0\u9884\u62A5/); // lunar notice
  assert.deepEqual(errors, []);
  await page.close();
});

test('a line over the antimeridian is drawn the short way and clicks give wrapped longitudes', async () => {
  const { page, errors } = await open(pages.antimeridian);
  await grantClipboard(page);
  await checkLine(page);
  const lngs = await page.evaluate(() => window.tqLines[0].getLatLngs().map((p) => p.lng));
  for (let i = 1; i < lngs.length; i++) assert.ok(Math.abs(lngs[i] - lngs[i - 1]) < 1, `step at ${i}`);
  const data = await pageData(page);
  const past = data.lines[0].findIndex((p) => p[0] < 0);
  assert.ok(past > 0, 'the data crosses 180 degrees');
  await page.click('#noticeClose');
  const text = await checkClickAndCopy(page, 0, past + 2);
  assert.match(text, /^-179\./);
  assert.deepEqual(errors, []);
  await page.close();
});

// km from a point to a polyline, both [lon, lat], on a local flat map at the point; null
// when the point lies beyond either end of the line.
function kmToLine(p, line) {
  const k = 6371.0 * Math.PI / 180, c = Math.cos(p[1] * Math.PI / 180);
  const xy = (q) => [(q[0] - p[0]) * c * k, (q[1] - p[1]) * k];
  let best = Infinity, beyond = false;
  for (let i = 0; i + 1 < line.length; i++) {
    const [ax, ay] = xy(line[i]), [bx, by] = xy(line[i + 1]);
    const dx = bx - ax, dy = by - ay;
    const t = -(ax * dx + ay * dy) / (dx * dx + dy * dy), u = Math.max(0, Math.min(1, t));
    const d = Math.hypot(ax + u * dx, ay + u * dy);
    if (d < best) {
      best = d;
      beyond = (t < 0 && i === 0) || (t > 1 && i + 2 === line.length);
    }
  }
  return beyond ? null : best;
}

test('the ground height box redraws the line as a trace at that height lies', async () => {
  const other = await open(pages.height3);
  const higher = (await pageData(other.page)).lines[0];
  assert.deepEqual(other.errors, []);
  await other.page.close();
  const { page, errors } = await open(pages.height0);
  await page.click('#noticeClose');
  assert.equal(await page.$eval('#groundHeight', (e) => e.value), '0');
  const traced = (await pageData(page)).lines[0];
  // At 3 km the line stands about 3 cot 44 = 3.1 km away from the sea-level one.
  const apart = kmToLine(higher[Math.floor(higher.length / 2)], traced);
  assert.ok(apart > 2.5 && apart < 3.5, `3 km trace ${apart} km from the 0 km one`);
  const closestBefore = await page.evaluate(() => window.tqClosest.getLatLng());

  await page.click('#groundHeight', { clickCount: 3 });
  await page.keyboard.type('3');
  const shown = await page.evaluate(() => window.tqShown[0]);
  const drawn = await page.evaluate(
    () => window.tqLines[0].getLatLngs().map((p) => [p.lng, p.lat]));
  assert.deepEqual(drawn, shown.map((p) => [p[0], p[1]]));
  // The two traces sample the line at different instants, so an end point may lie beyond
  // the other trace's end: compare where both reach.
  const across = shown.map((p) => kmToLine(p, higher)).filter((d) => d !== null);
  assert.ok(across.length >= shown.length - 2, `${across.length} of ${shown.length} compared`);
  const worst = Math.max(...across);
  assert.ok(worst < 0.05, `redrawn line ${worst} km from the 3 km trace`);
  // The closest approach moves with it; the labels are laid out anew.
  const closestAfter = await page.evaluate(() => window.tqClosest.getLatLng());
  assert.ok(kmToLine([closestAfter.lng, closestAfter.lat], higher) < 0.05);
  assert.ok(kmToLine([closestBefore.lng, closestBefore.lat], higher) > 2.5);
  assert.match(await page.evaluate(() => window.tqClosest.getTooltip().getContent()),
    /^\u79BB\u89C2\u6D4B\u4F4D\u7F6E\u6700\u8FD1 2026\/9\/21 10:59:\d\d\.\d\d$/);
  await checkLabels(page);
  // Back to sea level: the traced points again.
  await page.click('#groundHeight', { clickCount: 3 });
  await page.keyboard.type('0');
  const again = await page.evaluate(() => window.tqShown[0]);
  assert.deepEqual(again, traced);
  await fitAndShoot(page, 'ground-height');
  console.log(`3 km: traces ${apart.toFixed(3)} km apart, ` +
    `redrawn within ${(worst * 1000).toFixed(1)} m`);
  assert.deepEqual(errors, []);
  await page.close();
});
