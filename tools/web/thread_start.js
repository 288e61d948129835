
// Added to the end of the runtime's worker script (index.worker.js) by the
// build. The page makes the workers of the game's threads as it starts and
// sends each the game's heap at once ("zorvat-heap"): the worker then runs
// the game's script (index.js) while the page still compiles the module,
// and when the runtime sends the module ("load") it only instantiates it.
// What the script posts before that (its "loaded") waits until then. A
// worker the page did not send the heap starts as the runtime's own do.
(function () {
  var runtimeOnMessage = self.onmessage;
  var post = self.postMessage.bind(self);
  var instantiate = null;  // the script's request for its instance
  var held = null;         // what the script posted before it had one
  self.onmessage = function (e) {
    var d = e.data;
    if (d && d.cmd === 'zorvat-heap') {
      Module['wasmMemory'] = d.heap;
      Module['buffer'] = d.heap.buffer;
      Module['ENVIRONMENT_IS_PTHREAD'] = true;
      Module['instantiateWasm'] = function (imports, receive) {
        instantiate = function (module) { receive(new WebAssembly.Instance(module, imports)); };
        return {};
      };
      held = [];
      self.postMessage = function (message, transfer) { held.push([message, transfer]); };
      importScripts(d.script);
      return;
    }
    if (held && d && d.cmd === 'load') {
      instantiate(d.wasmModule);
      self.postMessage = post;
      var waiting = held;
      held = null;
      waiting.forEach(function (m) { post(m[0], m[1]); });
      return;
    }
    runtimeOnMessage(e);
  };
})();
