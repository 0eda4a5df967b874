// Starts the real talvo window for a test: Xvfb (when there is no DISPLAY), a fresh profile, and
// WebKitWebDriver driving the host's own web view. See README.md.
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Capabilities, WebDriver } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';
import { builtBinary, freePort, stopChild } from '../support/processes.mjs';

/** The talvo executable: TALVO_HOST_BIN, else the official build, else the host's own build tree. */
export const hostBinary = () => builtBinary('TALVO_HOST_BIN', ['out/host/talvo', 'out-host/host/talvo'], 'talvo');

/** The X11 helper that plays the window manager (close, focus, blur), built as talvo_test_x11. */
const x11Tool = () =>
  builtBinary('TALVO_X11_TOOL', ['out/host/talvo_test_x11', 'out-host/host/talvo_test_x11'], 'talvo_test_x11');

// Xvfb picks a free display itself and writes its number to the pipe given by -displayfd.
// Exported for benchmarks that start the window without WebDriver; stop the returned `xvfb` child.
export async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  xvfb.stderr.on('data', (chunk) => (stderr += chunk));
  const display = await new Promise((resolve, reject) => {
    let out = '';
    xvfb.stdio[3].on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) resolve(':' + out.trim());
    });
    xvfb.once('exit', (code) => reject(new Error(`Xvfb exited (${code}): ${stderr}`)));
  });
  return { xvfb, display };
}

async function waitForDriver(url, driverProcess, log) {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    if (driverProcess.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${log()}`);
    try {
      const response = await fetch(`${url}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`WebKitWebDriver did not answer on ${url}: ${log()}`);
}

/**
 * Starts the host window and returns a WebDriver session on it.
 * @param {object} [options]
 * @param {string[]} [options.args]      extra talvo arguments (e.g. ['--dev-url', 'http://127.0.0.1:4003'])
 * @param {Record<string,string>} [options.env]  extra environment for talvo
 * @param {string} [options.artifacts]   folder for screenshots (default TALVO_ARTIFACTS or a temp folder)
 * @param {boolean} [options.keepProfile] keep the profile folder after stop()
 * @param {string} [options.profileRoot] reuse this profile (from an earlier run's profile.root); never removed
 * @param {number} [options.loadTimeoutMs] how long to wait for the first page (default 30 s)
 */
export async function startHost(options = {}) {
  const binary = hostBinary();
  const ownProfile = !options.profileRoot;
  const profileRoot = options.profileRoot ?? mkdtempSync(path.join(os.tmpdir(), 'talvo-window-'));
  const removeProfile = () => {
    if (ownProfile && !options.keepProfile) rmSync(profileRoot, { recursive: true, force: true });
  };
  const home = path.join(profileRoot, 'home');
  const dataDir = path.join(profileRoot, 'data');
  const downloads = path.join(home, 'Downloads');
  for (const dir of [downloads, path.join(home, 'Desktop'), dataDir]) mkdirSync(dir, { recursive: true });
  const artifacts = options.artifacts ?? process.env.TALVO_ARTIFACTS ?? path.join(profileRoot, 'artifacts');
  mkdirSync(artifacts, { recursive: true });

  const started = [];
  let display = process.env.DISPLAY;
  let xvfb;
  try {
    if (!display) {
      ({ xvfb, display } = await startXvfb());
      started.push(xvfb);
    }
    const port = await freePort();
    const env = { ...process.env, DISPLAY: display, HOME: home, ...(options.env ?? {}) };
    for (const name of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR']) {
      if (!options.env?.[name]) delete env[name];
    }
    let driverLog = '';
    const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    started.push(driverProcess);
    driverProcess.stdout.on('data', (chunk) => (driverLog += chunk));
    driverProcess.stderr.on('data', (chunk) => (driverLog += chunk));
    const url = `http://127.0.0.1:${port}`;
    await waitForDriver(url, driverProcess, () => driverLog);

    // No browserName: WebKitWebDriver launches whatever binary the options name.
    const capabilities = new Capabilities({
      'webkitgtk:browserOptions': {
        binary,
        args: ['--automation', '--data-dir', dataDir, ...(options.args ?? [])],
      },
    });
    const driver = await WebDriver.createSession(new Executor(new HttpClient(url)), capabilities);
    await driver.manage().setTimeouts({ script: 30000 });
    await driver.wait(
      async () => (await driver.executeScript('return document.readyState')) === 'complete',
      options.loadTimeoutMs ?? 30000,
    );

    let stopped = false;
    return {
      driver,
      display,
      binary,
      profile: { root: profileRoot, home, dataDir, downloads },
      artifacts,
      driverLog: () => driverLog,
      /**
       * The host's process (started by WebKitWebDriver) and its WebKit web processes, as they are now:
       * { host: pid or undefined, web: [pid, ...] }.
       */
      processes() {
        const table = processTable();
        const host = table.find(([, ppid, comm]) => ppid === driverProcess.pid && comm === path.basename(binary).slice(0, 15));
        const web = host ? table.filter(([, ppid, comm]) => ppid === host[0] && comm.startsWith('WebKitWebProces')).map(([pid]) => pid) : [];
        return { host: host?.[0], web };
      },
      /** Saves a PNG of the window's page as artifacts/NAME.png and returns its path. */
      async screenshot(name) {
        const file = path.join(artifacts, `${name}.png`);
        writeFileSync(file, Buffer.from(await driver.takeScreenshot(), 'base64'));
        return file;
      },
      /**
       * Acts on the window as a window manager or the desktop would: 'close' (the close button),
       * 'focus', 'blur', 'exists', or 'drop' with absolute file paths (dragged onto the window).
       * Returns true when the helper succeeded (for 'exists': the window is on screen).
       */
      windowManager(action, ...paths) {
        try {
          execFileSync(x11Tool(), [action, 'TALVO', ...paths], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
          return true;
        } catch {
          return false;
        }
      },
      async stop() {
        if (stopped) return;
        stopped = true;
        try {
          await driver.quit();
        } catch {
          // the window may already be gone
        }
        for (const child of started.reverse()) await stopChild(child);
        removeProfile();
      },
    };
  } catch (error) {
    for (const child of started.reverse()) await stopChild(child);
    removeProfile();
    throw error;
  }
}

/** [pid, parent pid, command name] of every process that can be read now. */
function processTable() {
  const table = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so split at the last ")".
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const comm = stat.slice(stat.indexOf('(') + 1, close);
      const ppid = Number(stat.slice(close + 2).split(' ')[1]);
      table.push([Number(entry), ppid, comm]);
    } catch {
      // it ended meanwhile
    }
  }
  return table;
}

/** Number of distinct colours in a PNG (ImageMagick); 1 means the picture is blank. */
export function distinctColours(pngPath) {
  return Number(execFileSync('/usr/bin/identify', ['-format', '%k', pngPath]).toString().trim());
}
