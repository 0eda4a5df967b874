import { readFileSync } from 'node:fs';
import { isAbsolute, resolve } from 'node:path';
import { parseEnv } from 'node:util';
import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { SETTING_KEYS } from './core/settings/keys.ts';

const clientDir = import.meta.dirname;

// The settings profile is a file in settings/ named by TALVO_SETTINGS (default "local"), or a path to
// one. The build reflects that file exactly: keys it does not set are absent even when the shell that
// runs the build happens to export a variable of the same name.
function loadSettingsProfile(): void {
  const profile = process.env.TALVO_SETTINGS ?? 'local';
  const file = profile.includes('/') || isAbsolute(profile)
    ? resolve(profile)
    : resolve(clientDir, 'settings', `${profile}.env`);
  const values = parseEnv(readFileSync(file, 'utf8'));
  for (const key of SETTING_KEYS) {
    const value = values[key];
    if (value === undefined) delete process.env[key];
    else process.env[key] = value;
  }
}

loadSettingsProfile();

// The storage services the desktop host may send a local file's chunks to, from the same profile as
// the bundle (host/BRIDGE.md, upload_file): emitted beside it, and answered by the dev server.
function hostSettings(): Plugin {
  const body = () =>
    JSON.stringify({
      storageBases: [process.env.VAULT_FILE_SERVICE_BASE_URL, process.env.WORKSPACE_FILE_SERVICE_BASE_URL].filter(
        (base): base is string => !!base,
      ),
    });
  return {
    name: 'talvo-host-settings',
    configureServer(server) {
      server.middlewares.use('/host-settings.json', (_request, response) => {
        response.setHeader('Content-Type', 'application/json');
        response.end(body());
      });
    },
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'host-settings.json', source: body() });
    },
  };
}

export default defineConfig({
  root: clientDir,
  base: '/',
  envDir: false,
  envPrefix: [...SETTING_KEYS],
  publicDir: resolve(clientDir, '../assets'),
  plugins: [react(), hostSettings()],
  server: { host: '127.0.0.1', port: 4003, strictPort: true },
  build: {
    outDir: process.env.TALVO_BUNDLE_OUT ? resolve(process.env.TALVO_BUNDLE_OUT) : resolve(clientDir, '../build'),
    emptyOutDir: true,
    target: 'es2022',
    reportCompressedSize: false,
    chunkSizeWarningLimit: 1024,
  },
  test: {
    exclude: ['node_modules/**', 'e2e/**'],
    restoreMocks: true,
    // Worker threads start a test file in about two thirds of the CPU a forked process takes.
    pool: 'threads',
    // Generous for a loaded machine: a test asserts behaviour, never speed.
    testTimeout: 20000,
    // A browser-like window and the DOM testing library cost every file that loads them a good part of
    // its start; plain logic runs without. A .test.ts file that needs the window (storage, events,
    // timers on window) says so with a first line "// @vitest-environment happy-dom".
    projects: [
      {
        extends: true,
        test: {
          name: 'components',
          environment: 'happy-dom',
          include: ['**/*.test.tsx'],
          setupFiles: ['test/setup.ts', 'test/setupDom.ts'],
        },
      },
      { extends: true, test: { name: 'logic', environment: 'node', include: ['**/*.test.ts'], setupFiles: ['test/setup.ts'] } },
    ],
  },
});
