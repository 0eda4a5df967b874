#!/usr/bin/env bash
# The conversation benchmarks that need no browser (*.bench.ts here: appendMessage, the list search),
# each next to a reference measured in the same run. Runs in the unit tests' environment (happy-dom).
set -euo pipefail
cd "$(dirname "$0")/../../../client"
[[ -d node_modules ]] || npm ci --no-audit --no-fund --loglevel=error </dev/null
node --input-type=module -e "
  import { resolve } from 'node:path';
  import { startVitest } from 'vitest/node';
  // The benchmark lives outside the client folder: its own bare imports resolve to the client's packages.
  const alias = { '@tanstack/react-query': resolve('node_modules/@tanstack/react-query') };
  const vitest = await startVitest('test', [], {
    root: process.cwd(),
    dir: '../bench/client/conversations',
    include: ['**/*.bench.ts'],
    run: true,
    watch: false,
    reporters: ['dot'],
  }, { server: { fs: { allow: ['..'] } }, resolve: { alias } });
  await vitest?.close();
  process.exit(process.exitCode ?? 0);
"
