// Facts about the host for the page's own use: window.__MIRELO__.
(function () {
  "use strict";
  if (window.__MIRELO__) return;
  Object.defineProperty(window, "__MIRELO__", {
    value: Object.freeze(__MIRELO_APP_INFO__),
    writable: false,
    configurable: false,
  });
})();
