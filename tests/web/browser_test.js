// The browser test of the web build: headless Chromium (the system's, driven by puppeteer-core)
// loads build/web/ from 127.0.0.1, taps to start, steers, reaches the finish, keeps or sells,
// reloads and finds the progress kept; the console must stay free of errors, and the start
// screen must look like the native one (close, not identical).
//   node tests/web/browser_test.js [build/web] [build/ci/flipkicks]
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const root = path.resolve(__dirname, '..', '..');
const webDir = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const native = path.resolve(process.argv[3] || path.join(root, 'build/ci/flipkicks'));
const outDir = path.join(webDir, 'browser_test');
fs.mkdirSync(outDir, { recursive: true });

function fail(text) {
  console.error('browser test: FAILED: ' + text);
  process.exitCode = 1;
  throw new Error(text);
}

async function main() {
  const port = 20000 + (process.pid % 20000);
  const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', webDir],
                       { stdio: 'ignore' });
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
  try {
    const page = await browser.newPage();
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('response', (r) => { if (r.status() >= 400) errors.push(`${r.status()} ${r.url()}`); });
    page.on('pageerror', (e) => errors.push(String(e)));
    const url = `http://127.0.0.1:${port}/?seed=1`;
    for (let i = 0; i < 50; ++i) {  // the server takes a moment to listen
      try { await page.goto(url, { waitUntil: 'load' }); break; } catch (e) { await new Promise((r) => setTimeout(r, 100)); }
    }
    const ready = () => page.waitForFunction('window.kicksReady === true || window.kicksFailed', { timeout: 120000 });
    await ready();
    const failed = await page.evaluate('window.kicksFailed');
    if (failed) fail('the page says: ' + failed);
    const frames = () => page.evaluate('Module._kicks_web_frames()');
    const pref = (key) => page.evaluate((k) => Module.ccall('kicks_web_pref_int', 'number', ['string', 'number'], [k, -1]), key);
    const locate = (p) => page.evaluate((q) => {
      const xy = Module._malloc(8);
      const ok = Module.ccall('kicks_web_locate', 'number', ['string', 'number'], [q, xy]);
      const r = ok ? [Module.HEAPF32[xy >> 2], Module.HEAPF32[(xy >> 2) + 1]] : null;
      Module._free(xy);
      return r;
    }, p);

    // One second of game, as the native screenshot waits.
    await page.waitForFunction('Module._kicks_web_frames() >= 60', { timeout: 60000 });
    const startShot = path.join(outDir, 'start.png');
    await page.screenshot({ path: startShot });
    const level0 = await pref('level');

    // Tap to start, then steer: hold and drag from side to side.
    const box = await (await page.$('#canvas')).boundingBox();
    await page.mouse.click(box.x + box.width * 0.5, box.y + box.height * 0.55);
    const t0 = Date.now(), f0 = await frames();
    await page.mouse.move(box.x + box.width * 0.5, box.y + box.height * 0.7);
    await page.mouse.down();
    for (let i = 0; i < 30; ++i) {
      const x = box.x + box.width * (0.5 + 0.25 * Math.sin(i / 4));
      await page.mouse.move(x, box.y + box.height * 0.7, { steps: 4 });
      await new Promise((r) => setTimeout(r, 100));
    }
    await page.mouse.up();
    const fps = ((await frames()) - f0) / ((Date.now() - t0) / 1000);
    await page.screenshot({ path: path.join(outDir, 'running.png') });

    // The finish: keep the shoes when the panel offers it, else sell them.
    let button = null;
    for (const end = Date.now() + 180000; Date.now() < end && !button;) {
      button = (await locate('/Canvas/FinishPanel/Keep')) || (await locate('/Canvas/FinishPanel/Sell'));
      if (!button) await new Promise((r) => setTimeout(r, 250));
    }
    if (!button) fail('the finish panel never showed');
    await page.screenshot({ path: path.join(outDir, 'finish.png') });
    await new Promise((r) => setTimeout(r, 1500));  // the panel's buttons come in with a tween
    button = (await locate('/Canvas/FinishPanel/Keep')) || (await locate('/Canvas/FinishPanel/Sell'));
    await page.mouse.click(box.x + button[0], box.y + button[1]);
    // The level's unlock step comes before the next level: its NEXT button goes on.
    const advanced = () => page.evaluate((l) =>
        Module.ccall('kicks_web_pref_int', 'number', ['string', 'number'], ['level', -1]) > l, level0);
    for (const end = Date.now() + 60000; Date.now() < end && !(await advanced());) {
      const next = await locate('/Canvas/UnlockPanel/Card/Next');
      if (next) await page.mouse.click(box.x + next[0], box.y + next[1]);
      await new Promise((r) => setTimeout(r, 500));
    }
    if (!(await advanced())) fail('the level did not advance after the finish');
    const level1 = await pref('level');
    // Every frame with a write starts a save to IndexedDB: a few frames on, wait until no save
    // runs or waits, so the last write is on disk.
    await new Promise((r) => setTimeout(r, 1000));
    await page.waitForFunction(() => Module._kicks_web_saves() > 0 && !Module.kicksDir.saving && !Module.kicksDir.again,
                               { timeout: 30000 });

    await page.reload({ waitUntil: 'load' });
    await ready();
    const level2 = await pref('level');
    if (level2 !== level1) fail(`the level was ${level1} before the reload and is ${level2} after it`);
    if (level1 <= level0) fail(`the level did not advance (${level0} -> ${level1})`);
    console.log(`browser test: level ${level0} -> ${level1}, kept across the reload; ${fps.toFixed(1)} fps running`);

    // The start screen against the native one of the same seed and a fresh data directory.
    const nativeShot = path.join(outDir, 'start_native.png');
    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'kicks-native-'));
    execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1080x1920x24', native, '--screenshot', nativeShot, '--after', '1',
                              '--mute', '--data-dir', data], { stdio: 'ignore' });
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
    if (errors.length) fail('console errors:\n  ' + errors.join('\n  '));
    console.log('browser test: passed');
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => { if (!process.exitCode) { console.error(e); process.exitCode = 1; } });
