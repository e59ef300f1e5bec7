// Linked into ironpitbrawler.js: what the page needs from inside the program's script.
// A main() that went to sleep (every game does) returns to the browser early, so its
// exit code is taken when it really returns.
Module['postRun'] = [].concat(Module['postRun'] || [], function () {
  if (!Asyncify.currData) return;
  Asyncify.whenDone().then(function (code) {
    try {
      exit(code);
    } catch (e) {
      if (!(e instanceof ExitStatus)) throw e;  // exit() unwinds by throwing this
    }
  });
});
// The page's environment variables (Module.env) and the browser-storage file system,
// which only the program's own script can reach.
Object.assign(ENV, Module['env'] || {});
Module['IDBFS'] = IDBFS;
