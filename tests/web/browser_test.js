// The browser test of the web build. web/serve.py serves build/web/ on 127.0.0.1 (gzip copies
// with their Content-Encoding); headless Chromium (the system's, driven by puppeteer-core):
// - loads the page, checks its web app manifest (Chromium's own parse, and every icon it names
//   fetched and of its stated size) and waits for the service worker to install;
// - taps to start, steers, reaches the finish, sells with the spin (watching the advertisement),
//   buys both upgrades at once and reloads at once: the level, the coins and the upgrades kept
//   (a save made within a second of the one before is not lost);
// - plays as a phone (390 × 844, touch) at device pixel ratio 3 and at 1 and compares the frame
//   rates (the ratio-3 page draws at most 2 pixels per CSS pixel, fewer while frames are slow),
//   with the safe-area insets given to the page reaching the game;
// - stops the server, turns the network off and reloads: the game starts from the service
//   worker's copy and plays a level;
// the console must stay free of errors, and the start screen must look like the native one.
//   node tests/web/browser_test.js [build/web] [build/ci/flipkicks]
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const root = path.resolve(__dirname, '..', '..');
const webDir = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const native = path.resolve(process.argv[3] || path.join(root, 'build/ci/flipkicks'));
const outDir = path.join(webDir, 'browser_test');
fs.mkdirSync(outDir, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function fail(text) {
  console.error('browser test: FAILED: ' + text);
  process.exitCode = 1;
  throw new Error(text);
}

// web/serve.py on a free port of 127.0.0.1; resolves to [process, port].
function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(root, 'web/serve.py'), webDir, '--host', '127.0.0.1', '--port', '0',
                                     '--quiet'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = /on 127\.0\.0\.1:(\d+)/.exec(out);
      if (m) resolve([server, Number(m[1])]);
    });
    server.on('exit', (code) => reject(new Error('web/serve.py exited with ' + code)));
  });
}

// One GET from Node, as a browser asks: the status, the headers and the bytes on the wire.
function get(url, headers) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      let size = 0;
      res.on('data', (d) => { size += d.length; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, size }));
    }).on('error', reject);
  });
}

// What the page's game exposes for tests (web/WebFrontEnd.cpp).
function gameOf(page) {
  const g = {
    frames: () => page.evaluate('Module._kicks_web_frames()'),
    pref: (key, def = -1) => page.evaluate((k, d) => Module.ccall('kicks_web_pref_int', 'number', ['string', 'number'], [k, d]), key, def),
    coins: () => page.evaluate(() => Module.ccall('kicks_web_pref_float', 'number', ['string', 'number'], ['coinsfloat', -1])),
    scale: () => page.evaluate('Module._kicks_web_draw_scale()'),
    locate: (p) => page.evaluate((q) => {
      const xy = Module._malloc(8);
      const ok = Module.ccall('kicks_web_locate', 'number', ['string', 'number'], [q, xy]);
      const r = ok ? [Module.HEAPF32[xy >> 2], Module.HEAPF32[(xy >> 2) + 1]] : null;
      Module._free(xy);
      return r;
    }, p),
    ready: async () => {
      await page.waitForFunction('window.kicksReady === true || window.kicksFailed', { timeout: 120000 });
      const failed = await page.evaluate('window.kicksFailed');
      if (failed) fail('the page says: ' + failed);
    },
    // Every frame with a write starts a save to IndexedDB: wait until none runs or waits.
    saved: () => page.waitForFunction(() => Module._kicks_web_saves() > 0 && !Module.kicksDir.saving && !Module.kicksDir.again,
                                      { timeout: 30000 }),
  };
  g.box = async () => (await page.$('#canvas')).boundingBox();
  g.click = async (p) => {
    const xy = await g.locate(p);
    if (!xy) return false;
    const box = await g.box();
    await page.mouse.click(box.x + xy[0], box.y + xy[1]);
    return true;
  };
  g.tap = async (p) => {
    const xy = await g.locate(p);
    if (!xy) return false;
    const box = await g.box();
    await page.touchscreen.tap(box.x + xy[0], box.y + xy[1]);
    return true;
  };
  return g;
}

// Taps to start, steers from side to side for three seconds; returns the frames per second.
async function run(page, g, touch) {
  const box = await g.box();
  const x0 = box.x + box.width * 0.5, y = box.y + box.height * 0.7;
  if (touch) await page.touchscreen.tap(x0, box.y + box.height * 0.55);
  else await page.mouse.click(x0, box.y + box.height * 0.55);
  const t0 = Date.now(), f0 = await g.frames();
  if (touch) await page.touchscreen.touchStart(x0, y);
  else { await page.mouse.move(x0, y); await page.mouse.down(); }
  for (let i = 0; i < 30; ++i) {
    const x = box.x + box.width * (0.5 + 0.25 * Math.sin(i / 4));
    if (touch) await page.touchscreen.touchMove(x, y);
    else await page.mouse.move(x, y, { steps: 4 });
    await sleep(100);
  }
  if (touch) await page.touchscreen.touchEnd();
  else await page.mouse.up();
  return ((await g.frames()) - f0) / ((Date.now() - t0) / 1000);
}

// From a run under way to the next level's start screen: sells (`spin`: claiming the spin
// with the advertisement watched to its end, else declining it) or keeps, then the unlock step.
async function finish(page, g, how) {
  const level0 = await g.pref('level', 0);
  let panel = false;
  for (const end = Date.now() + 180000; Date.now() < end && !panel;) {
    panel = Boolean((await g.locate('/Canvas/FinishPanel/Sell')) || (await g.locate('/Canvas/FinishPanel/Keep')));
    if (!panel) await sleep(250);
  }
  if (!panel) fail('the finish panel never showed');
  await page.screenshot({ path: path.join(outDir, 'finish.png') });
  await sleep(1500);  // the panel's buttons come in with a tween
  if (how === 'keep' && (await g.click('/Canvas/FinishPanel/Keep'))) {
    // kept
  } else if (!(await g.click('/Canvas/FinishPanel/Sell'))) {
    fail('the finish panel has no Sell button');
  }
  for (const end = Date.now() + 120000; Date.now() < end && (await g.pref('level')) <= level0;) {
    // The game's clock stops at a tenth of a second a frame: slow frames make its waits longer.
    const card = await page.evaluate('Module._kicks_web_card_remaining()');
    if (card >= 0) {
      // The advertisement's countdown: closed at its end, it pays.
      if (card === 0) await g.click('/PublisherOverlay/Card/Close');
    } else if (await g.locate('/Canvas/SpinPanel/Claim')) {
      await sleep(1000);
      await g.click(how === 'spin' ? '/Canvas/SpinPanel/Claim' : '/Canvas/SpinPanel/NoThanks');
    } else if (!(await g.click('/Canvas/UnlockPanel/Card/Next'))) {
      // The finish panel's buttons may not have taken the first click while they came in.
      if (!(how === 'keep' && (await g.click('/Canvas/FinishPanel/Keep')))) await g.click('/Canvas/FinishPanel/Sell');
    }
    await sleep(500);
  }
  if ((await g.pref('level')) <= level0) {
    await page.screenshot({ path: path.join(outDir, 'stuck.png') });
    fail(`the level did not advance after the finish (see ${path.join(outDir, 'stuck.png')})`);
  }
}

async function checkManifest(page, base) {
  const client = await page.createCDPSession();
  const m = await client.send('Page.getAppManifest');
  await client.detach();
  if (!m.url) fail('the page names no manifest');
  if (m.errors && m.errors.length) fail('the manifest does not parse: ' + JSON.stringify(m.errors));
  const manifest = JSON.parse(m.data);
  if (manifest.name !== 'Flip Kicks') fail('the manifest names ' + manifest.name);
  if (manifest.display !== 'standalone' || manifest.orientation !== 'portrait')
    fail(`the manifest asks for ${manifest.display}, ${manifest.orientation}`);
  const icons = manifest.icons || [];
  for (const icon of icons) {
    const url = new URL(icon.src, m.url).href;
    const size = await page.evaluate(async (u) => {
      const r = await fetch(u);
      if (!r.ok) return `HTTP ${r.status}`;
      const b = await createImageBitmap(await r.blob());
      return `${b.width}x${b.height}`;
    }, url);
    if (size !== icon.sizes) fail(`the icon ${icon.src} is ${size}, the manifest says ${icon.sizes}`);
  }
  const has = (sizes, purpose) => icons.some((i) => i.sizes === sizes && (i.purpose || 'any').split(' ').includes(purpose));
  for (const [sizes, purpose] of [['192x192', 'any'], ['512x512', 'any'], ['192x192', 'maskable'], ['512x512', 'maskable']])
    if (!has(sizes, purpose)) fail(`the manifest has no ${purpose} icon of ${sizes}`);
  console.log(`browser test: the manifest parses and its ${icons.length} icons are there (${base}${path.basename(m.url)})`);
}

// The worker installed and active, its cache holding the page, the code and the data.
async function checkWorker(page) {
  const kept = await page.evaluate(async () => {
    const reg = await navigator.serviceWorker.ready;
    for (let i = 0; i < 300 && !(reg.active && reg.active.state === 'activated'); ++i) await new Promise((r) => setTimeout(r, 100));
    if (!(reg.active && reg.active.state === 'activated')) return 'the service worker is not active';
    const names = await caches.keys();
    if (names.length !== 1) return 'caches: ' + names.join(', ');
    const keys = (await (await caches.open(names[0])).keys()).map((r) => new URL(r.url).pathname);
    return keys;
  });
  if (typeof kept === 'string') fail(kept);
  for (const f of ['/', '/index.html', '/page.js', '/flipkicks.js', '/flipkicks.wasm', '/flipkicks.data', '/manifest.webmanifest'])
    if (!kept.includes(f)) fail(`the service worker keeps no ${f} (it keeps ${kept.join(' ')})`);
  console.log(`browser test: the service worker installed, keeping ${kept.length} files`);
}

// A phone's page at device pixel ratio `dpr`: the canvas's size at the start, then, once the
// drawing scale has settled on the start screen, the frames per second of the first five
// seconds of a run (the same seed and the same moments of the level at either ratio).
async function phone(browser, base, dpr, insets) {
  // A context of its own: its own store, so that two pages never write one data directory.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: dpr, isMobile: true, hasTouch: true },
                       userAgent: await browser.userAgent() });
  const client = await page.createCDPSession();
  if (insets) await client.send('Emulation.setSafeAreaInsetsOverride', { insets });
  const g = gameOf(page);
  const size = () => page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  await page.goto(`${base}?seed=2&mute`, { waitUntil: 'load' });
  await g.ready();
  await page.waitForFunction('Module._kicks_web_frames() >= 2', { timeout: 60000 });
  const first = await size();
  let scale = await g.scale(), steady = 0;
  for (const end = Date.now() + 40000; Date.now() < end && steady < 6;) {
    await sleep(500);
    const s = await g.scale();
    steady = s === scale ? steady + 1 : 0;
    scale = s;
  }
  const box = await g.box();
  await page.touchscreen.tap(box.x + box.width * 0.5, box.y + box.height * 0.55);
  const t0 = Date.now(), f0 = await g.frames();
  await sleep(5000);
  const fps = ((await g.frames()) - f0) / ((Date.now() - t0) / 1000);
  // Read in one go, between two frames: the scale, the canvas and the insets belong together.
  const [fullscreen, canvas, safe, last] = await page.evaluate(() => [
    Boolean(document.fullscreenElement), [document.getElementById('canvas').width, document.getElementById('canvas').height],
    [0, 1].map((s) => Module._kicks_web_safe_inset(s)), Module._kicks_web_draw_scale()]);
  scale = last;
  await page.screenshot({ path: path.join(outDir, `phone_dpr${dpr}.png`) });
  await client.detach();
  await context.close();
  return { fps, scale, first, canvas, safe, fullscreen };
}

// The tuning the page's origin serves while the test runs (harmless for the levels played).
const servedTuning = '{"I_META_BUTTON": 9}\n';

async function main() {
  const tuningFile = path.join(webDir, 'remote.json');
  fs.writeFileSync(tuningFile, servedTuning);
  let [server, port] = await serve();
  const base = `http://127.0.0.1:${port}/`;
  // The server sends the gzip copies: the size of the page as a browser downloads it.
  let wire = 0;
  for (const f of ['', 'page.js', 'manifest.webmanifest', 'flipkicks.js', 'flipkicks.wasm', 'flipkicks.data']) {
    const r = await get(base + f, { 'Accept-Encoding': 'gzip, deflate' });
    if (r.status !== 200) fail(`${f || '/'}: HTTP ${r.status}`);
    if (r.headers['content-encoding'] !== 'gzip') fail(`${f || '/'} is not sent compressed`);
    wire += r.size;
  }
  const wasm = await get(base + 'flipkicks.wasm', {});
  if (wasm.headers['content-type'] !== 'application/wasm' || wasm.headers['content-encoding'])
    fail('flipkicks.wasm without gzip: ' + JSON.stringify(wasm.headers));
  if ((await get(base + '../../CMakeLists.txt', {})).status !== 404) fail('the server reaches outside its directory');
  console.log(`browser test: the server sends the page in ${(wire / 1024).toFixed(0)} KB (gzip)`);

  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kicks-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--autoplay-policy=no-user-gesture-required', '--window-size=540,960'],
    defaultViewport: { width: 540, height: 960, deviceScaleFactor: 1 },
  });
  const errors = [];
  const watch = (page) => {
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('response', (r) => { if (r.status() >= 400) errors.push(`${r.status()} ${r.url()}`); });
    page.on('pageerror', (e) => errors.push(String(e)));
  };
  try {
    const page = await browser.newPage();
    watch(page);
    const g = gameOf(page);
    for (let i = 0; i < 50; ++i) {
      try { await page.goto(`${base}?seed=1`, { waitUntil: 'load' }); break; } catch (e) { await sleep(100); }
    }
    await g.ready();
    await checkManifest(page, base);
    await checkWorker(page);
    // The remote tuning from the page's own origin reached the game, which keeps it as the last
    // good answer for a start without the server.
    const kept = await page.evaluate(() => {
      try { return Module.FS.readFile('/data/remote-cache.json', { encoding: 'utf8' }); } catch (e) { return null; }
    });
    if (!kept || JSON.parse(kept).I_META_BUTTON !== 9) fail(`the served remote.json did not reach the game (kept: ${kept})`);
    console.log('browser test: the remote tuning served beside the page reached the game and is kept');

    // One second of game, as the native screenshot waits.
    await page.waitForFunction('Module._kicks_web_frames() >= 60', { timeout: 60000 });
    const startShot = path.join(outDir, 'start.png');
    await page.screenshot({ path: startShot });
    const level0 = await g.pref('level', 0);
    const fps = await run(page, g, false);
    await page.screenshot({ path: path.join(outDir, 'running.png') });
    await finish(page, g, 'spin');
    const level1 = await g.pref('level');
    await g.saved();
    await page.reload({ waitUntil: 'load' });
    await g.ready();
    if ((await g.pref('level')) !== level1) fail(`the level was ${level1} before the reload and is ${await g.pref('level')} after it`);
    if (level1 <= level0) fail(`the level did not advance (${level0} -> ${level1})`);
    console.log(`browser test: level ${level0} -> ${level1}, kept across the reload; ${fps.toFixed(1)} fps running`);

    // A second level (the upgrades are offered from the third), then the upgrades the coins pay
    // for, 300 ms apart, and the reload as soon as the saves are done (within the second):
    // every write made it to disk.
    await page.waitForFunction('Module._kicks_web_frames() >= 30', { timeout: 60000 });
    await run(page, g, false);
    await finish(page, g, 'spin');
    await g.saved();
    const state = async () => ({ level: await g.pref('level'), money: await g.pref('additionValueLevel', 0),
                                 resell: await g.pref('resellPriceLevel', 0), coins: await g.coins() });
    const before = await state();
    await sleep(1000);  // the buttons fade in on the start screen
    await g.click('/Canvas/MainPanel/AddMoneyGroup/AddMoneyButton/CoinVariant');
    await sleep(300);
    await g.click('/Canvas/MainPanel/IncomeGroup/IncomeButton/CoinVariant');
    await sleep(100);
    const bought = await state();
    const upgrades = bought.money - before.money + bought.resell - before.resell;
    if (upgrades < 1 || !(bought.coins < before.coins))
      fail(`no upgrade was bought: ${JSON.stringify(before)} -> ${JSON.stringify(bought)}`);
    await g.saved();
    await page.reload({ waitUntil: 'load' });
    await g.ready();
    const after = await state();
    if (JSON.stringify(after) !== JSON.stringify(bought))
      fail(`before the reload ${JSON.stringify(bought)}, after it ${JSON.stringify(after)}`);
    console.log(`browser test: ${upgrades} upgrade(s) bought at level ${bought.level} (coins ${before.coins} -> ` +
                `${bought.coins}), all kept across an immediate reload`);

    // The start screen against the native one of the same seed and a fresh data directory.
    const nativeShot = path.join(outDir, 'start_native.png');
    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'kicks-native-'));
    execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1080x1920x24', native, '--screenshot', nativeShot, '--after', '1',
                              '--mute', '--data-dir', data], { stdio: 'ignore' });
    fs.rmSync(data, { recursive: true, force: true });
    let rmse = NaN;
    try {
      execFileSync('compare', ['-metric', 'RMSE', startShot, nativeShot, 'null:'], { stdio: 'pipe' });
      rmse = 0;
    } catch (e) {
      const m = /\(([0-9.e-]+)\)/.exec(String(e.stderr));
      if (m) rmse = Number(m[1]);
    }
    if (!(rmse > 0)) fail(`the start screen is identical to the native one or cannot be compared (${rmse})`);
    if (!(rmse < 0.12)) fail(`the start screen differs from the native one too much (RMSE ${rmse})`);
    console.log(`browser test: start screen against the native one: RMSE ${rmse.toFixed(4)}`);

    // As a phone: ratio 3 (with a notch and a home bar) against ratio 1, in this one run, with
    // no other page drawing meanwhile.
    await page.close();
    const insets = { top: 47, topMax: 47, bottom: 34, bottomMax: 34, left: 0, leftMax: 0, right: 0, rightMax: 0 };
    let dpr3 = await phone(browser, base, 3, insets);
    let dpr1 = await phone(browser, base, 1, null);
    // A busy machine (other programs, not the page) can stall one of the two: one more pair,
    // taken in the other order, and each ratio's better run counts.
    if (!(dpr3.fps >= 0.8 * dpr1.fps)) {
      console.log(`browser test: ratio 3 ${dpr3.fps.toFixed(1)} fps, ratio 1 ${dpr1.fps.toFixed(1)} fps: once more`);
      const again1 = await phone(browser, base, 1, null);
      const again3 = await phone(browser, base, 3, insets);
      if (again3.fps > dpr3.fps) dpr3 = again3;
      if (again1.fps > dpr1.fps) dpr1 = again1;
    }
    const figure = (p) => `${p.fps.toFixed(1)} fps at ${p.scale.toFixed(2)} pixels per CSS pixel ` +
                          `(${p.canvas.join(' x ')}; ${p.first.join(' x ')} at the start)`;
    console.log(`browser test: as a phone, ratio 3: ${figure(dpr3)}; ratio 1: ${figure(dpr1)}; ` +
                `ratio 3 / ratio 1 = ${(dpr3.fps / dpr1.fps).toFixed(2)} (at least 0.8)`);
    if (dpr3.first[0] !== 780 || dpr3.first[1] !== 1688) fail(`the ratio-3 page starts at ${dpr3.first.join(' x ')}`);
    if (!(dpr3.scale <= 2)) fail(`the ratio-3 page draws ${dpr3.scale} pixels per CSS pixel`);
    if (!(dpr3.fps >= 0.8 * dpr1.fps)) fail('the ratio-3 page is too slow against the ratio-1 one');
    const drawn = dpr3.canvas[1] / 844;  // pixels per CSS pixel as drawn when the insets were read
    const want = [Math.ceil(47 * drawn - 0.01), Math.ceil(34 * drawn - 0.01)];
    if (dpr3.safe.some((v, i) => Math.abs(v - want[i]) > 1))
      fail(`the game was given the insets ${dpr3.safe.join(' ')}, not ${want.join(' ')}`);
    if (dpr1.safe.some((v) => v !== 0)) fail(`the game was given the insets ${dpr1.safe.join(' ')} on a plain screen`);
    console.log(`browser test: the safe-area insets reach the game: ${dpr3.safe.join(' ')} pixels (top, bottom); ` +
                `full screen after the first tap: ${dpr3.fullscreen ? 'yes' : 'refused by this browser'}`);

    // A second visit with no network: the server gone and the browser offline, the game starts
    // from the service worker's copy and plays a level.
    server.kill();
    await new Promise((r) => server.once('exit', r));
    server = null;
    const visit = await browser.newPage();
    watch(visit);
    await visit.setOfflineMode(true);
    const v = gameOf(visit);
    await visit.goto(`${base}?seed=1`, { waitUntil: 'load' });
    await v.ready();
    const offline0 = await v.pref('level', 0);
    await visit.waitForFunction('Module._kicks_web_frames() >= 30', { timeout: 60000 });
    await run(visit, v, false);
    await finish(visit, v, 'keep');
    const offline1 = await v.pref('level', 0);
    console.log(`browser test: offline, a second visit started from the service worker and played level ${offline0} -> ${offline1}`);

    if (errors.length) fail('console errors:\n  ' + errors.join('\n  '));
    console.log('browser test: passed');
  } finally {
    fs.writeFileSync(tuningFile, '{}\n');
    await browser.close();
    if (server) server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => { if (!process.exitCode) { console.error(e); process.exitCode = 1; } });
