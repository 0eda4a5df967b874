// Injected by the host at document start, wrapped as (function (config) { ... })(config), where
// config = { origin, token, invokeHandler, shellHandler }. Defines window.__TALVO_HOST__ (host/BRIDGE.md).
'use strict';
if (window.location.origin !== config.origin || window.__TALVO_HOST__) return;

const handlers = window.webkit.messageHandlers;
const invokeChannel = handlers[config.invokeHandler];
const shellChannel = handlers[config.shellHandler];
const CLOSE_REQUESTED = 'window://close-requested';

const asText = (error) =>
  typeof error === 'string' ? error : String(error && error.message ? error.message : error);

function send(channel, name, args) {
  let message;
  try {
    message = JSON.stringify({ token: config.token, name, args });
  } catch (error) {
    return Promise.reject('invalid invoke message: arguments are not JSON (' + asText(error) + ')');
  }
  return channel.postMessage(message).then(
    (reply) => {
      const envelope = JSON.parse(reply);
      if (envelope.ok) return envelope.value;
      throw envelope.error;
    },
    (error) => {
      throw asText(error);
    },
  );
}

const listeners = new Map();

function subscribers(event) {
  return [...(listeners.get(event) || [])];
}

function listen(event, callback) {
  if (typeof event !== 'string' || typeof callback !== 'function') {
    throw new TypeError('listen(event: string, callback: function)');
  }
  const entry = { callback };
  if (!listeners.has(event)) listeners.set(event, new Set());
  listeners.get(event).add(entry);
  if (event === CLOSE_REQUESTED && listeners.get(event).size === 1) {
    send(shellChannel, 'setCloseIntercept', { enabled: true }).catch(() => {});
  }
  return () => {
    const set = listeners.get(event);
    if (!set || !set.delete(entry)) return;
    if (event === CLOSE_REQUESTED && set.size === 0) {
      send(shellChannel, 'setCloseIntercept', { enabled: false }).catch(() => {});
    }
  };
}

function deliver(event, payload) {
  for (const { callback } of subscribers(event)) {
    try {
      callback(payload);
    } catch (error) {
      console.error(error);
    }
  }
}

async function closeRequested() {
  let prevented = false;
  const event = Object.freeze({
    preventDefault() {
      prevented = true;
    },
  });
  const results = subscribers(CLOSE_REQUESTED).map(({ callback }) => {
    try {
      return callback(event);
    } catch (error) {
      console.error(error);
      return undefined;
    }
  });
  await Promise.allSettled(results);
  if (!prevented) await send(shellChannel, 'closeWindow', {});
}

// The host calls this with [[event, payload], ...] in emission order.
function dispatch(events) {
  for (const [event, payload] of events) {
    if (event === CLOSE_REQUESTED) {
      closeRequested().catch((error) => console.error(error));
    } else {
      deliver(event, payload);
    }
  }
}

function localFileUrl(path) {
  if (typeof path !== 'string' || !path.startsWith('/')) {
    throw new TypeError('localFileUrl needs an absolute path');
  }
  const parts = path.split('/').filter((part) => part !== '');
  return 'talvo-file://localhost/' + parts.map(encodeURIComponent).join('/');
}

const call = (name) => (args) => send(shellChannel, name, args === undefined ? {} : args);

const shell = Object.freeze({
  saveDialog: call('saveDialog'),
  openDialog: call('openDialog'),
  confirmDialog: (message, options) => send(shellChannel, 'confirmDialog', { ...(options || {}), message }),
  downloadDir: () => send(shellChannel, 'downloadDir', {}),
  desktopDir: () => send(shellChannel, 'desktopDir', {}),
  dirname: (path) => send(shellChannel, 'dirname', { path }),
  openWithSystem: (target) => send(shellChannel, 'openWithSystem', { target }),
  writeClipboardText: (text) => send(shellChannel, 'writeClipboardText', { text }),
  clearClipboardIfUnchanged: (text) => send(shellChannel, 'clearClipboardIfUnchanged', { text }),
  isNotificationPermissionGranted: () => send(shellChannel, 'isNotificationPermissionGranted', {}),
  requestNotificationPermission: () => send(shellChannel, 'requestNotificationPermission', {}),
  sendNotification: call('sendNotification'),
  localFileUrl,
  osType: () => send(shellChannel, 'osType', {}),
  closeWindow: () => send(shellChannel, 'closeWindow', {}),
});

const host = {
  invoke(command, args) {
    if (typeof command !== 'string' || command === '') {
      return Promise.reject('invalid invoke message: command must be a non-empty string');
    }
    return send(invokeChannel, command, args === undefined ? {} : args);
  },
  listen,
  shell,
};
Object.defineProperty(host, '__dispatch', { value: dispatch });
Object.defineProperty(window, '__TALVO_HOST__', { value: Object.freeze(host), enumerable: true });
