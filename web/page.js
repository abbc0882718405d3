// The page around the game: the loading bar, the message where the browser cannot play, the
// game's arguments from the address (?seed=3&mute&no-ads), and what the tests read.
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
    },
    kicksFail: fail,
    onAbort: function (what) { fail('The game stopped: ' + what); },
  };
  // Stop the page itself from scrolling or zooming on a drag or a double tap.
  ['touchmove', 'gesturestart', 'dblclick'].forEach(function (type) {
    document.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });
  document.getElementById('canvas').addEventListener('contextmenu', function (e) { e.preventDefault(); });

  var script = document.createElement('script');
  script.src = 'flipkicks.js';
  script.onerror = function () { fail('The game could not be downloaded.'); };
  document.body.appendChild(script);
})();
