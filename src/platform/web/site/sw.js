// Keeps the site's files so that the game, once visited, starts without a connection (a home-screen app offline).
var CACHE = 'snackstack-@VERSION@';
var FILES = @FILES@;

self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) { return c.addAll(FILES); }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (e) {
  e.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf('snackstack-') === 0 && k !== CACHE; })
                           .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page itself: the network first, so a new version is seen at once; the kept copy when offline.
// Hashed files never change: the kept copy first. Anything else (the promotion feed, icons) is not ours to keep.
self.addEventListener('fetch', function (e) {
  var url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== self.location.origin) return;
  var path = url.pathname.replace(/^.*\//, '') || 'index.html';
  if (FILES.indexOf(path) < 0 && path !== 'index.html') return;
  if (path === 'index.html') {
    e.respondWith(fetch(e.request).catch(function () { return caches.match('index.html'); }));
    return;
  }
  e.respondWith(caches.match(path).then(function (hit) { return hit || fetch(e.request); }));
});
