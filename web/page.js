// The page around the game: the loading bar, the message where the browser cannot play, the
// game's arguments from the address (?seed=3&mute&no-ads), and what the tests read. As a phone's
// app: full screen and the portrait lock on the first tap (where the browser allows them), the
// screen's safe-area insets passed to the game, and the service worker (web/sw.js) registered
// once the game runs, which keeps everything for a start with no network.
(function () {
  'use strict';
  var fill = document.getElementById('fill');
  var message = document.getElementById('message');
  var overlay = document.getElementById('overlay');
  var bar = document.getElementById('bar');

  function fail(text) {
    bar.style.display = 'none';
    message.textContent = text;
    overlay.classList.remove('gone');
    window.kicksFailed = text;
  }

  var probe = document.createElement('canvas').getContext('webgl2');
  if (!probe) {
    fail('Flip Kicks needs WebGL 2, which this browser does not offer (or has turned off). ' +
         'Try a current Chrome, Firefox or Safari.');
    return;
  }

  var args = [];
  var query = new URLSearchParams(location.search);
  if (query.has('seed')) args.push('--seed', query.get('seed'));
  if (query.has('mute')) args.push('--mute');
  if (query.has('no-ads')) args.push('--no-ads');
  query.getAll('remote').forEach(function (r) { args.push('--remote', r); });

  window.Module = {
    arguments: args,
    canvas: document.getElementById('canvas'),
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    setStatus: function (text) {
      // "Downloading data... (done/total)"
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) fill.style.width = (100 * Number(m[1]) / Number(m[2])).toFixed(1) + '%';
    },
    kicksReady: function () {
      fill.style.width = '100%';
      overlay.classList.add('gone');
      window.kicksReady = true;
      keepOffline();
    },
    kicksFail: fail,
    onAbort: function (what) { fail('The game stopped: ' + what); },
  };
  // Stop the page itself from scrolling or zooming on a drag or a double tap.
  ['touchmove', 'gesturestart', 'dblclick'].forEach(function (type) {
    document.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });
  document.getElementById('canvas').addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // The safe-area insets (a notch, a home bar) that reach into the canvas, in CSS pixels: left,
  // top, right, bottom. The canvas reads them each frame.
  var canvas = document.getElementById('canvas');
  var insetProbe = document.getElementById('insets');
  function readInsets() {
    var style = getComputedStyle(insetProbe);
    var rect = canvas.getBoundingClientRect();
    var px = function (v) { return Math.max(0, parseFloat(v) || 0); };
    window.Module.kicksInsets = [
      Math.max(0, px(style.paddingLeft) - rect.left), Math.max(0, px(style.paddingTop) - rect.top),
      Math.max(0, px(style.paddingRight) - (window.innerWidth - rect.right)),
      Math.max(0, px(style.paddingBottom) - (window.innerHeight - rect.bottom))];
  }
  readInsets();
  ['resize', 'orientationchange'].forEach(function (type) { window.addEventListener(type, readInsets); });
  document.addEventListener('fullscreenchange', readInsets);

  // Full screen and the portrait lock, once, on the first tap (a touch: a mouse's click on a
  // desktop keeps its window). An installed app already runs full screen; browsers that refuse
  // either are left as they are.
  var tapped = false;
  function lockPortrait() {
    if (screen.orientation && screen.orientation.lock) screen.orientation.lock('portrait').catch(function () {});
  }
  function firstTap() {
    if (tapped) return;
    tapped = true;
    var installed = matchMedia('(display-mode: standalone), (display-mode: fullscreen)').matches;
    var root = document.documentElement;
    if (installed || !document.fullscreenEnabled || document.fullscreenElement || !root.requestFullscreen) {
      lockPortrait();
      return;
    }
    root.requestFullscreen({ navigationUI: 'hide' }).then(lockPortrait, function () {});
  }
  document.addEventListener('touchend', firstTap, true);

  // The offline copy: registered once the game has its files, so the worker's own download
  // never competes with the first one (and a page never mixes two builds' files).
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').then(function (registration) {
      window.kicksWorker = registration;
    }, function (e) { console.warn('flipkicks: no offline copy: ' + e); });
  }

  // The remote tuning: remote.json from the page's own origin, within two seconds. The game
  // reads the answer from a file (it cannot wait on the network itself) and checks it, keeps
  // the last good one in its data directory, and falls back to that and then to its defaults
  // when there is no answer: no file, or offline.
  var tuning = null;
  args.push('--remote-url', new URL('remote.json', location.href).href);
  window.Module.preRun = [function () {
    if (tuning !== null) window.Module.FS.writeFile('/page-remote.json', tuning);
  }];

  function startGame() {
    var script = document.createElement('script');
    script.src = 'flipkicks.js';
    script.onerror = function () { fail('The game could not be downloaded.'); };
    document.body.appendChild(script);
  }
  if (navigator.onLine === false) {
    startGame();  // no network: the game's own kept tuning
  } else {
    var abort = typeof AbortController === 'function' ? new AbortController() : null;
    var timer = setTimeout(function () { if (abort) abort.abort(); }, 2000);
    fetch('remote.json', { cache: 'no-store', signal: abort ? abort.signal : undefined })
      .then(function (r) { return r.status === 200 ? r.text() : null; })
      .then(function (text) { tuning = text; }, function () { tuning = null; })
      .then(function () { clearTimeout(timer); startGame(); });
  }
})();
