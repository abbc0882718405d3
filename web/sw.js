// The page's service worker: keeps this build's page, code, data and the page's own icons in a
// cache of its own, so that a later visit starts with the network off. The build writes the
// version (a hash of the files) and the list. A new build is a new worker: it fetches its files
// before it takes over and then drops the older caches. The page registers it only once the
// game runs, so a page never mixes the files of two builds.
'use strict';
const CACHE = 'flipkicks-@KICKS_WEB_VERSION@';
const FILES = [@KICKS_WEB_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('flipkicks-') && k !== CACHE)
                                                      .map((k) => caches.delete(k))))
                      .then(() => self.clients.claim()));
});

// The kept files come from the cache; the page's address (with ?seed= and the other options)
// is the page itself. Anything else goes to the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The remote tuning comes from the network or not at all: offline, the page hears "no answer"
  // (a 204, not a failed fetch) and the game uses the last good tuning it kept.
  if (new URL(request.url).pathname.endsWith('/remote.json')) {
    event.respondWith(fetch(request).catch(() => new Response('', { status: 204 })));
    return;
  }
  const navigate = request.mode === 'navigate';
  event.respondWith(caches.open(CACHE)
                        .then((cache) => cache.match(navigate ? './' : request, { ignoreSearch: navigate }))
                        .then((hit) => hit || fetch(request)));
});
