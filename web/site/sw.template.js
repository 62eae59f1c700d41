// The service worker: keeps the site's files, so that a page once opened
// over http opens and runs with the network gone. The build writes in a
// version made from their bytes, and lists them in files.json; a new
// version takes the place of the old one as soon as it is installed.
const version = '@VERSION@';
// Each copy of the site on an origin has caches of its own, named after its
// scope and release: a copy at /a/ never deletes the files of one at /b/.
// (A scope is a URL, which holds no blank.)
const cachePrefix = `tolvaran ${self.registration.scope} `;
const cacheName = `${cachePrefix}${version}`;

self.addEventListener('install', (event) => {
  // Past the HTTP cache: a server's max-age would otherwise give the new
  // release the old one's files. (The browser looks for a new sw.js past
  // this worker, so keeping it here holds no release back.)
  const fresh = (file) => new Request(file, { cache: 'reload' });
  event.waitUntil(
    fetch(fresh('files.json'))
      .then((response) => {
        if (!response.ok) {
          throw new Error(`files.json: ${response.status}`);
        }
        return response.json();
      })
      .then((files) => caches.open(cacheName).then((cache) => cache.addAll(['./', ...files].map(fresh))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((name) => name.startsWith(cachePrefix) && name !== cacheName).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

// The site's own files from the cache (the address's arguments do not make
// another page); anything else as the network gives it.
self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(
    caches
      .open(cacheName)
      .then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((kept) => kept ?? fetch(request)),
  );
});
