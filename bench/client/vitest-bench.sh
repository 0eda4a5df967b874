#!/usr/bin/env bash
# Runs the *.bench.ts of one folder under bench/client in the unit tests' environment (happy-dom),
# with the client's packages. usage: bench/client/vitest-bench.sh FOLDER
set -euo pipefail
folder=${1:?usage: vitest-bench.sh FOLDER}
cd "$(dirname "$0")/../../client"
[[ -d node_modules ]] || npm ci --no-audit --no-fund --loglevel=error </dev/null
node --input-type=module -e "
  import { resolve } from 'node:path';
  import { startVitest } from 'vitest/node';
  // The benchmarks live outside the client folder: their own bare imports resolve to the client's packages.
  const alias = { '@tanstack/react-query': resolve('node_modules/@tanstack/react-query') };
  const vitest = await startVitest('test', [], {
    root: process.cwd(),
    dir: '../bench/client/$folder',
    include: ['**/*.bench.ts'],
    run: true,
    watch: false,
    reporters: ['dot'],
  }, { server: { fs: { allow: ['..'] } }, resolve: { alias } });
  await vitest?.close();
  process.exit(process.exitCode ?? 0);
"
