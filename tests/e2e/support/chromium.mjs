// Flags for Debian's Chromium on this closed network: without the background-networking ones it keeps
// trying to reach hosts that refuse it.
export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-default-apps',
  '--disable-sync',
  '--metrics-recording-only',
  '--no-first-run',
];
