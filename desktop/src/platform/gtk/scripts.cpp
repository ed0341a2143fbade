/*
 * Builds the JavaScript that joins the page to the shell. The bridge script defines a frozen
 * internals object that sends commands and keeps a table of callbacks by number. The event and
 * link scripts pick that object up when they run and do nothing without it, so the bridge has to
 * run first. Events come back through the delivery script, which calls the callback whose number
 * the page sent when it began to listen.
 */
#include "scripts.hpp"

namespace orvel::gtk {

std::string bridge_script(std::string_view run_key) {
    // The key is Z85 text: no quote or backslash can occur in it.
    std::string script = R"JS((function () {
  'use strict';
  var KEY = ')JS";
    // The key becomes a local variable of the function: it goes out with each message but is not
    // put on the window.
    script += run_key;
    script += R"JS(';
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.)JS";
    // Follows a dot in the script, so the name must be a plain JavaScript identifier.
    script += kMessageChannel;
    // A reply whose `ok` is true resolves to its body; a reply such as {ok: false, body: "x"}
    // rejects with "x" unchanged, and one with no body rejects with a fixed text. An exception in
    // a callback is thrown again from a timer, so it is still reported but does not break the
    // delivery that called it.
    script += R"JS(;
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var callbacks = new Map();
  var nextCallback = 1;
  function hidden(name, value) {
    Object.defineProperty(window, name, { value: value, writable: false, configurable: false, enumerable: false });
  }
  hidden('__ORVEL_SHELL__', true);
  function invoke(command, args) {
    var message;
    try {
      message = JSON.stringify({ key: KEY, command: String(command), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    return post(message).then(function (reply) {
      if (reply && reply.ok === true) return reply.body;
      throw reply && 'body' in reply ? reply.body : 'no answer from the shell';
    }, function (e) {
      throw String(e && e.message ? e.message : e);
    });
  }
  hidden('__ORVEL_INTERNALS__', Object.freeze({
    invoke: invoke,
    register: function (fn) { var id = nextCallback++; callbacks.set(id, fn); return id; },
    unregister: function (id) { callbacks.delete(id); },
    run: function (id, value) {
      var fn = callbacks.get(id);
      if (fn) { try { fn(value); } catch (e) { setTimeout(function () { throw e; }); } }
    }
  }));
})();
)JS";
    return script;
}

// The callback is registered before the listen command is sent, so an event that comes ahead of
// the reply already finds it; a refused listen removes it again. A second unlisten sends nothing
// and resolves to null.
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

// Listens on the window in the bubbling phase, so a click the page has already handled is left
// alone. A plain click on an https link without a _blank target stays with the page, while the
// same click with Ctrl goes to the opener. composedPath also finds links inside open shadow trees.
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

// The JSON is placed in the script as source, so it must be one complete value: id 7 with {"a":1}
// ends in run(7,{"a":1}); and a number no longer registered is ignored by run.
std::string event_delivery_script(long long handler_id, std::string_view event_json) {
    std::string script = "window.__ORVEL_INTERNALS__&&window.__ORVEL_INTERNALS__.run(";
    script += std::to_string(handler_id);
    script += ",";
    script += event_json;
    script += ");";
    return script;
}

}  // namespace orvel::gtk
