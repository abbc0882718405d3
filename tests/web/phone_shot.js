// A picture of the web build as a phone's browser shows it: headless Chromium (the system's,
// driven by puppeteer-core) at 390 x 844 CSS pixels, pixel ratio 3, touch; it taps to start and
// takes the picture a moment into the run, with the first gates ahead.
//   node tests/web/phone_shot.js OUT.png [build/web]
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const root = path.resolve(__dirname, '..', '..');
const out = path.resolve(process.argv[2] || 'phone.png');
const webDir = path.resolve(process.argv[3] || path.join(root, 'build/web'));

async function main() {
  const port = 20000 + ((process.pid + 7919) % 20000);
  const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', webDir],
                       { stdio: 'ignore' });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kicks-phone-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--autoplay-policy=no-user-gesture-required', '--window-size=390,844'],
    defaultViewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  });
  try {
    const page = await browser.newPage();
    const url = `http://127.0.0.1:${port}/?seed=1&mute`;
    for (let i = 0; i < 50; ++i) {  // the server takes a moment to listen
      try { await page.goto(url, { waitUntil: 'load' }); break; } catch (e) { await new Promise((r) => setTimeout(r, 100)); }
    }
    await page.waitForFunction('window.kicksReady === true || window.kicksFailed', { timeout: 120000 });
    const failed = await page.evaluate('window.kicksFailed');
    if (failed) throw new Error('the page says: ' + failed);
    await page.waitForFunction('Module._kicks_web_frames() >= 60', { timeout: 60000 });
    const f0 = await page.evaluate('Module._kicks_web_frames()');
    await page.touchscreen.tap(195, 500);
    // About a second and a half of the run, counted in the game's frames.
    await page.waitForFunction((f) => Module._kicks_web_frames() >= f + 90, { timeout: 60000 }, f0);
    await page.screenshot({ path: out });
    console.log(out);
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error('phone shot: ' + e.message); process.exitCode = 1; });
