#!/usr/bin/env bash
# Initial JavaScript of the interface bundle (what index.html loads before the first screen), gzipped,
# beside a bare React page built the same way in the same run as the reference. Goal: at most 180 KB.
set -euo pipefail
cd "$(dirname "$0")/../../client"
[[ -d node_modules ]] || npm ci --no-audit --no-fund --loglevel=error </dev/null

out=$(mktemp -d)
ref=node_modules/.tmp/bench-bare-react
trap 'rm -rf "$out" "$ref"' EXIT
TALVO_BUNDLE_OUT="$out/app" node_modules/.bin/vite build --logLevel error >/dev/null

# The reference: a page that renders one paragraph with React, nothing else.
mkdir -p "$ref"
printf '<!doctype html><div id="root"></div><script type="module" src="/main.js"></script>\n' >"$ref/index.html"
cat >"$ref/main.js" <<'JS'
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
createRoot(document.getElementById('root')).render(createElement('p', null, 'hello'));
JS
node --input-type=module -e "
  import { build } from 'vite';
  await build({ root: '$ref', configFile: false, logLevel: 'error', build: { outDir: '$out/ref', target: 'es2022' } });
"

node - "$out/app" "$out/ref" <<'JS'
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const [out, refOut] = process.argv.slice(2);
const gz = (file) => zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
// The entry module and every chunk it preloads are fetched before anything renders.
const initialOf = (dir) =>
  [...fs.readFileSync(path.join(dir, 'index.html'), 'utf8').matchAll(/<(?:script[^>]*type="module"[^>]*src|link[^>]*rel="modulepreload"[^>]*href)="\/?([^"]+\.js)"/g)]
    .map((m) => path.join(dir, m[1]));
const initial = initialOf(out);
const all = fs.readdirSync(path.join(out, 'assets')).filter((f) => f.endsWith('.js')).map((f) => path.join(out, 'assets', f));
const sum = (files) => files.reduce((n, f) => n + gz(f), 0);
const reference = sum(initialOf(refOut));
const initialBytes = sum(initial);
const kb = (n) => (n / 1024).toFixed(1);
console.log(`initial JS (gzip): ${kb(initialBytes)} KB in ${initial.length} file(s); goal <= 180 KB`);
console.log(`all JS (gzip):     ${kb(sum(all))} KB in ${all.length} file(s)`);
console.log(`reference, a bare React page (gzip): ${kb(reference)} KB; ratio ${(initialBytes / reference).toFixed(2)}`);
JS
