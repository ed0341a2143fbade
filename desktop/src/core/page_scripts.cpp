/*
 * Builds the JavaScript through which the page and the shell talk. The bridge script has to run
 * first: the event and link scripts look up its internals object once, and do nothing when it is
 * missing. A listener is kept in the page under a number, that number travels to the shell with
 * the listen command, and event_delivery_script later calls it back by the same number.
 */
#include "page_scripts.hpp"

#include "context.hpp"

namespace orvel {

std::string asset_pages_pattern() { return std::string(kAssetOrigin) + "/*"; }

std::string bridge_script(std::string_view run_key) {
    // The key is Z85 text: no quote or backslash can occur in it.
    std::string script = R"JS((function () {
  'use strict';
  var KEY = ')JS";
    script += run_key;
    script += R"JS(';
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.)JS";
    // The channel name lands right after a dot in the script, so it must be a valid JavaScript
    // identifier.
    script += kMessageChannel;
    // Arguments that are undefined or have no JSON form, such as a function, are sent as {}; those
    // that make stringify throw, such as a cyclic object, give a rejected promise instead of an
    // exception. A reply resolves only when its ok is exactly true; otherwise its body becomes the
    // rejection. An error thrown by a callback is rethrown from a timer, so it still surfaces but
    // does not break the delivery call.
    script += R"JS(;
  if (!handler) return;
  // Everything the bridge calls is taken now, before any page script can replace it; the key
  // itself is only ever joined into text, never handed to a function the page could reach.
  var post = handler.postMessage.bind(handler);
  var stringify = JSON.stringify;
  var defineProperty = Object.defineProperty;
  var freeze = Object.freeze;
  var toText = String;
  var then = Function.prototype.call.bind(Promise.prototype.then);
  var MapType = Map;
  var mapGet = Function.prototype.call.bind(Map.prototype.get);
  var mapSet = Function.prototype.call.bind(Map.prototype.set);
  var mapDelete = Function.prototype.call.bind(Map.prototype.delete);
  var reject = Promise.reject.bind(Promise);
  var later = setTimeout;
  var callbacks = new MapType();
  var nextCallback = 1;
  function hidden(name, value) {
    defineProperty(window, name, { value: value, writable: false, configurable: false, enumerable: false });
  }
  hidden('__ORVEL_SHELL__', true);
  function errorText(e) {
    return toText(e && e.message ? e.message : e);
  }
  function invoke(command, args) {
    var message;
    try {
      var argsText = stringify(args === undefined ? {} : args);
      if (typeof argsText !== 'string') argsText = '{}';
      message = '{"key":"' + KEY + '","command":' + stringify(toText(command)) + ',"args":' + argsText + '}';
    } catch (e) {
      return reject(errorText(e));
    }
    return then(post(message), function (reply) {
      if (reply && reply.ok === true) return reply.body;
      throw reply && 'body' in reply ? reply.body : 'no answer from the shell';
    }, function (e) {
      throw errorText(e);
    });
  }
  hidden('__ORVEL_INTERNALS__', freeze({
    invoke: invoke,
    register: function (fn) { var id = nextCallback++; mapSet(callbacks, id, fn); return id; },
    unregister: function (id) { mapDelete(callbacks, id); },
    run: function (id, value) {
      var fn = mapGet(callbacks, id);
      if (fn) { try { fn(value); } catch (e) { later(function () { throw e; }); } }
    }
  }));
})();
)JS";
    return script;
}

// The callback is registered before the listen command is sent, so an event that arrives ahead of
// the reply already finds it; a refused listen takes it out again. Calling unlisten twice sends
// one command, and the second call resolves to null.
std::string event_bridge_script() {
    return R"JS((function () {
  'use strict';
  var internals = window.__ORVEL_INTERNALS__;
  if (!internals) return;
  function listen(event, handler) {
    var id = internals.register(handler);
    return internals.invoke('plugin:event|listen', { event: String(event), target: { kind: 'Any' }, handler: id })
      .then(function (eventId) {
        var done = false;
        return function unlisten() {
          if (done) return Promise.resolve(null);
          done = true;
          internals.unregister(id);
          return internals.invoke('plugin:event|unlisten', { event: String(event), eventId: eventId });
        };
      }, function (e) {
        internals.unregister(id);
        throw e;
      });
  }
  Object.defineProperty(window, '__ORVEL_IPC__', {
    value: Object.freeze({ invoke: internals.invoke, listen: listen }),
    writable: false, configurable: false, enumerable: false
  });
})();
)JS";
}

// Listening on window in the bubbling phase lets the page's own handlers run first and cancel the
// click. A plain left click on an ordinary link is left to navigation; with target _blank, Ctrl or
// Shift, an address of the four schemes goes to the opener instead. The path is searched from the
// innermost node, so a click on an image inside a link counts.
std::string link_click_script() {
    return R"JS((function () {
  'use strict';
  var internals = window.__ORVEL_INTERNALS__;
  if (!internals) return;
  var OPENED = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var path = typeof e.composedPath === 'function' ? e.composedPath() : [];
    var anchor = null;
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node && typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A') { anchor = node; break; }
    }
    if (!anchor || !anchor.href) return;
    if (anchor.target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
    var url;
    try { url = new URL(String(anchor.href)); } catch (_) { return; }
    if (OPENED.indexOf(url.protocol) === -1) return;
    e.preventDefault();
    internals.invoke('plugin:opener|open_url', { url: url.toString() }).catch(function () {});
  });
})();
)JS";
}

// The JSON is pasted in as a JavaScript expression, unquoted, so it must be complete and valid:
// handler 3 with {"a":1} ends in run(3,{"a":1}); and a number no longer registered is ignored
// there.
std::string event_delivery_script(long long handler_id, std::string_view event_json) {
    std::string script = "window.__ORVEL_INTERNALS__&&window.__ORVEL_INTERNALS__.run(";
    script += std::to_string(handler_id);
    script += ",";
    script += event_json;
    script += ");";
    return script;
}

}  // namespace orvel
