// Starts the tool's worker as early as the page can, while the rest of the
// page is still being read: by the time app.js asks for the first run, the
// tool's WebAssembly is compiled. (Where no worker can start, app.js runs
// the tool in the page.)
try {
  self.tolvaranWorker = new Worker('worker.js');
} catch {
  self.tolvaranWorker = null;
}
