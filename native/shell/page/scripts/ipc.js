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

  // A raw body larger than this goes in parts of PART bytes, a few in flight at once: the host
  // takes them in parallel and writes the first while the rest are still on their way.
  var PART = 2 * 1024 * 1024;
  var IN_FLIGHT = 8;

  function bytesOf(v) {
    return v instanceof ArrayBuffer ? new Uint8Array(v) : new Uint8Array(v.buffer, v.byteOffset, v.byteLength);
  }

  function streamId() {
    var raw = new Uint8Array(12);
    crypto.getRandomValues(raw);
    return Array.prototype.map.call(raw, function (b) { return (b < 16 ? "0" : "") + b.toString(16); }).join("");
  }

  async function send(url, headers, body) {
    try {
      return await fetch(url, { method: "POST", headers: headers, body: body });
    } catch (e) {
      throw "IPC request failed: " + String((e && e.message) || e);
    }
  }

  async function answer(res) {
    if (!res.ok) throw await res.text();
    var type = res.headers.get("Content-Type") || "";
    if (type.indexOf("application/octet-stream") === 0) return await res.arrayBuffer();
    var text = await res.text();
    return text === "" ? null : JSON.parse(text);
  }

  // The first part is the call and carries its answer; the others only say whether they were
  // taken. When one is refused the host ends the call, which then answers why.
  async function invokeInParts(url, headers, bytes) {
    var id = streamId();
    function partHeaders(offset, length) {
      var h = new Headers(headers);
      h.set("X-Mirelo-Body-Stream", id);
      h.set("X-Mirelo-Body-Offset", String(offset));
      h.set("X-Mirelo-Body-Total", String(bytes.byteLength));
      h.set("X-Mirelo-Body-Length", String(length));
      return h;
    }
    var first = Math.min(PART, bytes.byteLength);
    var call = send(url, partHeaders(0, first), bytes.subarray(0, first)).then(answer);
    var next = first;
    var stopped = false;
    async function lane() {
      while (!stopped && next < bytes.byteLength) {
        var offset = next;
        var length = Math.min(PART, bytes.byteLength - offset);
        next += length;
        var res = await send(url, partHeaders(offset, length), bytes.subarray(offset, offset + length));
        if (!res.ok) stopped = true;
        await res.arrayBuffer();
      }
    }
    var lanes = [];
    for (var i = 0; i < IN_FLIGHT - 1; i++) lanes.push(lane());
    var parts = Promise.all(lanes).catch(function () {
      stopped = true;
    });
    try {
      return await call;
    } finally {
      stopped = true;
      await parts;
    }
  }

  async function invoke(cmd, args, options) {
    var headers = new Headers((options && options.headers) || {});
    headers.set("X-Mirelo-Ipc-Token", TOKEN);
    var url = BASE + encodeURIComponent(String(cmd));
    if (isBytes(args) && args.byteLength > 2 * PART) {
      headers.set("Content-Type", "application/octet-stream");
      return invokeInParts(url, headers, bytesOf(args));
    }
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
    return answer(await send(url, headers, body));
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
