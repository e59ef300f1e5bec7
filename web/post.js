// Linked into ironpitbrawler.js: a main() that went to sleep (every game does) returns
// to the browser early, so its exit code is taken when it really returns.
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
