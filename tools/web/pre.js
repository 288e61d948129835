// The data directory (preferences, log, what the stand-ins remember) lives in
// the browser's IndexedDB: read back before main() starts, and copied out
// again after every write to the preference store. Asked for as this script
// runs, while the module still compiles (in preRun, once the module is in,
// main() waited the 10-30 ms the read takes); the threads' copies of this
// script do not.
var ZORVAT_DATA = '/zorvat';
Module.preInit = [].concat(Module.preInit || [], function () {
  if (ENVIRONMENT_IS_PTHREAD) return;
  FS.mkdir(ZORVAT_DATA);
  FS.mount(IDBFS, {}, ZORVAT_DATA);
  ENV.ZORVAT_DATA_DIR = ZORVAT_DATA;
  addRunDependency('zorvat-data');
  FS.syncfs(true, function (err) {
    if (err) console.error('zorvat: stored data could not be read: ' + err);
    removeRunDependency('zorvat-data');
  });
  // The settings are the site's settings.json (offline: the copy the service
  // worker keeps); without it the game's defaults apply. The page asks for it
  // as it starts (Module.zorvatSettings), not only now, after the download.
  addRunDependency('zorvat-settings');
  (Module.zorvatSettings || fetch('settings.json', { cache: 'no-cache' }))
    .then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.arrayBuffer();
    })
    .then(function (b) {
      FS.mkdirTree('/config');
      FS.writeFile('/config/settings.json', new Uint8Array(b));
    })
    .catch(function (e) { console.error('zorvat: no settings.json, the defaults apply: ' + e); })
    .finally(function () { removeRunDependency('zorvat-settings'); });
});

// One copy at a time; writes made during a copy are copied after it.
var zorvatSyncing = false;
var zorvatAgain = false;
Module.zorvatFlush = function () {
  if (zorvatSyncing) {
    zorvatAgain = true;
    return;
  }
  zorvatSyncing = true;
  FS.syncfs(false, function (err) {
    zorvatSyncing = false;
    if (err) console.error('zorvat: data could not be stored: ' + err);
    if (zorvatAgain) {
      zorvatAgain = false;
      Module.zorvatFlush();
    }
  });
};

// True once every write has reached IndexedDB.
Module.zorvatStored = function () {
  return !zorvatSyncing && !zorvatAgain;
};
