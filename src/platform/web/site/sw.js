// Keeps the site's files so that the game, once visited, starts without a connection (a home-screen app offline)
// and while the server errs (a deploy half done, a server answering 503).
var CACHE = 'snackstack-@VERSION@';
// Kept at install: the page and this build's files.
var FILES = @FILES@;
// Kept when first asked for (the install icons: the browser asks for them when the page is installed).
var LATER = @LATER@;
// The game's script, which this build's page names.
var SCRIPT = '@SCRIPT@';
var HASHED = /\.[0-9a-f]{12}\.[a-z]+$/;

// The page this visit was served, taken from the browser's own cache rather than fetched a second time; fetched
// afresh for an update, or where the page open is not this build's.
function keepPage(cache) {
  var fresh = function () {
    return fetch('index.html', { cache: 'no-cache' }).then(function (r) {
      if (!r.ok) throw new Error('index.html: HTTP ' + r.status);
      return cache.put('index.html', r);
    });
  };
  if (self.registration.active) return fresh();
  return self.clients.matchAll({ type: 'window', includeUncontrolled: true }).then(function (list) {
    var scope = new URL(self.registration.scope);
    var open = list.map(function (c) { return new URL(c.url); }).filter(function (u) {
      return u.origin === scope.origin && u.pathname.indexOf(scope.pathname) === 0 && /(^|\/)(index\.html)?$/.test(u.pathname);
    })[0];
    if (!open) return fresh();
    open.hash = '';
    return fetch(open.href, { cache: 'force-cache', credentials: 'same-origin' }).then(function (r) {
      if (!r.ok) return fresh();
      return r.clone().text().then(function (text) { return text.indexOf(SCRIPT) >= 0 ? cache.put('index.html', r) : fresh(); });
    }, fresh);
  });
}

self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) {
    return Promise.all([keepPage(c), c.addAll(FILES.filter(function (f) { return f !== 'index.html'; }))]);
  }).then(function () { return self.skipWaiting(); }));
});

// The previous build's files stay beside this build's (a page of that build still open finishes its downloads, as
// the server keeps them too); older ones go. Caches come in the order they were made.
self.addEventListener('activate', function (e) {
  e.waitUntil(caches.keys().then(function (keys) {
    var old = keys.filter(function (k) { return k.indexOf('snackstack-') === 0 && k !== CACHE; });
    return Promise.all(old.slice(0, -1).map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

function keptPage() {
  return caches.open(CACHE).then(function (c) { return c.match('index.html'); });
}

// The page itself: the network first, so a new version is seen at once; the kept copy when the network fails or
// the server answers with an error (4xx, 5xx). Hashed files never change: the kept copy first (this build's or
// the previous one's), else the network; an icon is kept as it comes. Anything else (the promotion feed, its
// icons) is not ours to keep.
self.addEventListener('fetch', function (e) {
  var url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== self.location.origin) return;
  var path = url.pathname.replace(/^.*\//, '') || 'index.html';
  if (path === 'index.html') {
    e.respondWith(fetch(e.request).then(function (r) {
      // A redirect followed by hand (status 0) or any answer below 400 is the server's word.
      if (r.status < 400) return r;
      return keptPage().then(function (kept) { return kept || r; });
    }, function () {
      return keptPage().then(function (kept) { return kept || Response.error(); });
    }));
    return;
  }
  if (FILES.indexOf(path) < 0 && LATER.indexOf(path) < 0 && !HASHED.test(path)) return;
  e.respondWith(caches.match(path).then(function (hit) {
    if (hit) return hit;
    return fetch(e.request).then(function (r) {
      if (r.ok && LATER.indexOf(path) >= 0) {
        var copy = r.clone();
        caches.open(CACHE).then(function (c) { return c.put(path, copy); });
      }
      return r;
    });
  }));
});
