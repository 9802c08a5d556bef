// Hands web links that would leave the page (target "_blank", or Ctrl/Shift held) to the
// system's default program. Listens on window in the bubble phase so the page's own handlers run
// first and can still cancel the click.
(function () {
  "use strict";
  if (window.__MIRELO_OPENER__) return;
  Object.defineProperty(window, "__MIRELO_OPENER__", { value: true });
  var SCHEMES = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var start = e.target;
    if (start && start.nodeType !== 1) start = start.parentElement;
    var link = start && start.closest ? start.closest("a") : null;
    if (!link || !link.getAttribute("href")) return;
    if (!(link.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
    var url;
    try {
      url = new URL(link.href, document.baseURI);
    } catch (_) {
      return;
    }
    if (SCHEMES.indexOf(url.protocol) < 0) return;
    e.preventDefault();
    var ipc = window.__MIRELO_IPC__;
    if (ipc) {
      ipc.invoke("plugin:opener|open_url", { url: url.href }).catch(function (err) {
        console.error("open_url failed:", err);
      });
    }
  });
})();
