// Lets the editor start again offline: the app shell and its content-hashed files are cached at
// install; hashed files never change, so they are answered from the cache; the page and other
// files go to the network first and fall back to the cache. The build fills in the list.
'use strict';
var CACHE = 'montage-studio-@STUDIO_SITE_HASH@';
var SHELL = @STUDIO_PRECACHE_JSON@;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(SHELL); }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('montage-studio-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

function isHashed(url) { return /\.[0-9a-f]{10,}\.[A-Za-z0-9]+$/.test(url.pathname); }

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (isHashed(url)) {
    event.respondWith(caches.match(request).then(function (hit) { return hit || fetch(request); }));
    return;
  }
  event.respondWith(fetch(request).then(function (response) {
    // The catalogue's pictures are fetched when first shown, never precached; once fetched they
    // stay for offline use.
    var catalogue = url.pathname.indexOf('/catalogue/') >= 0;
    if (response.ok && (request.mode === 'navigate' || catalogue || SHELL.indexOf(url.pathname.slice(1)) >= 0)) {
      var copy = response.clone();
      caches.open(CACHE).then(function (cache) { cache.put(request, copy); });
    }
    return response;
  }).catch(function () {
    return caches.match(request, { ignoreSearch: request.mode === 'navigate' }).then(function (hit) {
      return hit || (request.mode === 'navigate' ? caches.match('./') : Response.error());
    });
  }));
});
