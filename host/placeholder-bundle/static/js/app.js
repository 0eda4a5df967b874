// Shows whether the desktop host's bridge is present; the host tests read #bridge-state.
(function () {
  const state = document.getElementById('bridge-state');
  const host = window.__TALVO_HOST__;
  state.textContent = host ? 'bridge: ready' : 'bridge: absent';
  document.documentElement.dataset.bridge = host ? 'ready' : 'absent';
})();
