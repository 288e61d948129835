// The service worker: keeps the page's files so the game starts offline.
// VERSION and FILES (name -> sha256) are written above by make_offline.py.
const PREFIX = 'zorvat-';
const CACHE = PREFIX + VERSION;
const base = new URL('./', self.location).href;

async function sha256(buffer) {
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(d, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Every file is checked against its hash, so a server caught half way
// through an update never leaves a mixed version here: the install fails and
// the next visit tries again. A file the page has just loaded is taken from
// the browser's HTTP cache as it is (no second download); only one that is
// not there, or not this version, is fetched again past that cache.
async function fetchChecked(name, digest) {
  for (const mode of ['force-cache', 'reload']) {
    const response = await fetch(new Request(base + name, { cache: mode }));
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    if (await sha256(await response.clone().arrayBuffer()) === digest) return response;
  }
  throw new Error(`${name}: not this version`);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const [name, digest] of Object.entries(FILES)) await cache.put(base + name, await fetchChecked(name, digest));
  })());
});

// The new version takes over only once no page runs the old one (a running
// page's workers still load its own files); then the old caches go.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith(PREFIX) && key !== CACHE) await caches.delete(key);
    }
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;  // the cloud, for instance
  const path = url.href.slice(0, url.href.length - url.search.length - url.hash.length);
  let name = path.startsWith(base) ? path.slice(base.length) : null;
  // The page itself, with any ?scene=..., is index.html.
  if (request.mode === 'navigate' && name === '') name = 'index.html';
  if (name === null || !(name in FILES)) return;
  event.respondWith((async () => {
    const cached = await caches.match(base + name, { cacheName: CACHE });
    return cached || fetch(request);
  })());
});
