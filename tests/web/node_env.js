// The unit tests under Node see the environment of the process that started them (the asset
// directory FLIPKICKS_ASSETS, TMPDIR), as the native test binary does.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
});
