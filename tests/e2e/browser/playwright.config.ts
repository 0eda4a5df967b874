import path from 'node:path';
import { defineConfig } from '@playwright/test';
import { CHROMIUM_ARGS } from '../support/chromium.mjs';
import { repo } from './support/environment';

const artifacts = process.env.TALVO_E2E_ARTIFACTS ?? path.join(repo, 'out/e2e-browser');

export default defineConfig({
  testDir: './specs',
  globalSetup: './support/globalSetup.ts',
  outputDir: path.join(artifacts, 'results'),
  // One services instance per run; the tests share it, each with its own mobile numbers.
  workers: 1,
  fullyParallel: false,
  retries: 0,
  timeout: 60000,
  expect: { timeout: 10000 },
  reporter: [['list'], ['json', { outputFile: path.join(artifacts, 'report.json') }]],
  use: {
    browserName: 'chromium',
    headless: true,
    viewport: { width: 1280, height: 800 },
    screenshot: 'only-on-failure',
    trace: 'retain-on-failure',
    launchOptions: {
      executablePath: process.env.TALVO_CHROMIUM ?? '/usr/bin/chromium',
      args: [...CHROMIUM_ARGS],
    },
  },
});
