// The manual as the window opens it: from file:// in headless chromium, with no network.
// Every picture must load, every link must lead to a file of the manual (and to an anchor
// that exists), and nothing may be fetched from anywhere but the manual's folder.
//
// Environment (set by CTest): TQ_HELP (the manual's folder), TQ_OUT (screenshots go to
// TQ_OUT/screenshots); CHROMIUM overrides /usr/bin/chromium.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
const helpDir = process.env.TQ_HELP;
let browser;
let work;

before(async () => {
  assert.ok(helpDir, 'TQ_HELP is not set (run through ctest)');
  assert.ok(fs.existsSync(chromiumPath), `no browser at ${chromiumPath}`);
  const puppeteer = (await import('puppeteer-core')).default;
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-help-'));
  browser = await puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    userDataDir: path.join(work, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

for (const [name, lang, other] of [['index.html', 'zh-CN', 'index.en.html'],
  ['index.en.html', 'en', 'index.html']]) {
  test(`${name}: every picture loads and every link leads into the manual`, async () => {
    const file = path.join(helpDir, name);
    assert.ok(fs.existsSync(file), `${file} is missing`);
    const page = await browser.newPage();
    const requested = [];
    const failed = [];
    page.on('request', (r) => requested.push(r.url()));
    page.on('requestfailed', (r) => failed.push(r.url()));
    await page.setViewport({ width: 1000, height: 800 });
    await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });

    assert.equal(await page.evaluate(() => document.documentElement.lang), lang);
    assert.deepEqual(failed, []);
    assert.deepEqual(requested.filter((u) => !u.startsWith('file://')), [], 'fetched from elsewhere');
    // The style sheet applied (a broken link would leave the default serif body).
    assert.notEqual(await page.evaluate(() => document.styleSheets.length), 0);

    const images = await page.$$eval('img', (list) =>
      list.map((i) => ({ src: i.getAttribute('src'), ok: i.complete && i.naturalWidth > 0,
        alt: i.alt })));
    assert.ok(images.length >= 3, `only ${images.length} pictures`);
    for (const img of images) {
      assert.ok(img.ok, `picture ${img.src} did not load`);
      assert.ok(img.alt, `picture ${img.src} has no text`);
    }

    const links = await page.$$eval('a[href]', (list) => list.map((a) => a.href));
    assert.ok(links.some((href) => href.endsWith(`/${other}`)), `no link to ${other}`);
    for (const href of links) {
      const url = new URL(href);
      assert.equal(url.protocol, 'file:', `link out of the manual: ${href}`);
      const target = fileURLToPath(url);
      assert.ok(fs.existsSync(target), `link to a missing file: ${href}`);
      if (!url.hash) continue;
      const html = fs.readFileSync(target, 'utf8');
      assert.ok(html.includes(`id="${decodeURIComponent(url.hash.slice(1))}"`),
        `link to a missing anchor: ${href}`);
    }

    const shots = path.join(process.env.TQ_OUT || work, 'screenshots');
    fs.mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: path.join(shots, `help-${lang}.png`), fullPage: true });
    await page.close();
  });
}
