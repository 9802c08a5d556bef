// The page's one low-level door to the host: window.__MIRELO_IPC__.
// Calls are fetch POSTs to the IPC scheme; the per-run token tells the host that the call comes
// from the page this script was injected into.
(function () {
  "use strict";
  if (window.__MIRELO_IPC__) return;
  var TOKEN = "__MIRELO_IPC_TOKEN__";
  var BASE = "mirelo-ipc://localhost/";
  var channels = new Map();
  var nextChannel = 1;

  function isBytes(v) {
    return v instanceof ArrayBuffer || ArrayBuffer.isView(v);
  }

  async function invoke(cmd, args, options) {
    var headers = new Headers((options && options.headers) || {});
    headers.set("X-Mirelo-Ipc-Token", TOKEN);
    var body;
    if (isBytes(args)) {
      headers.set("Content-Type", "application/octet-stream");
      // The host reads a body of known length once, into one buffer of that size.
      headers.set("X-Mirelo-Body-Length", String(args.byteLength));
      body = args;
    } else {
      headers.set("Content-Type", "application/json");
      body = JSON.stringify(args === undefined ? {} : args);
    }
    var res;
    try {
      res = await fetch(BASE + encodeURIComponent(String(cmd)), { method: "POST", headers: headers, body: body });
    } catch (e) {
      throw "IPC request failed: " + String((e && e.message) || e);
    }
    if (!res.ok) throw await res.text();
    var type = res.headers.get("Content-Type") || "";
    if (type.indexOf("application/octet-stream") === 0) return await res.arrayBuffer();
    var text = await res.text();
    return text === "" ? null : JSON.parse(text);
  }

  // A progress stream: pass the channel in the arguments; the host sends its messages in order.
  function Channel(onmessage) {
    this.id = nextChannel++;
    this.onmessage = typeof onmessage === "function" ? onmessage : function () {};
    channels.set(this.id, this);
  }
  Channel.prototype.toJSON = function () {
    return "__CHANNEL__:" + this.id;
  };
  Channel.prototype.close = function () {
    channels.delete(this.id);
  };

  function emit(id, message) {
    var key = Number(String(id).replace(/^__CHANNEL__:/, ""));
    var ch = channels.get(key);
    if (ch) ch.onmessage(message);
  }

  Object.defineProperty(window, "__MIRELO_IPC__", {
    value: Object.freeze({
      invoke: invoke,
      Channel: Channel,
      channel: function (onmessage) {
        return new Channel(onmessage);
      },
      __emit: emit,
    }),
    writable: false,
    configurable: false,
  });
})();
