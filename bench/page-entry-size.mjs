// What the page loads before its first render, compressed as the executable stores it: every script, module
// preload and style sheet that a built index.html names, each compressed with Brotli at its highest quality.
// Catalogs and lazily loaded views are listed apart; they are fetched only when needed.
//
//   node bench/page-entry-size.mjs [dist]
import { readFile, readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

const dist = process.argv[2] ?? 'dist';
const html = await readFile(join(dist, 'index.html'), 'utf8');
const entry = [...html.matchAll(/(?:src|href)="\/(assets\/[^"]+\.(?:js|css))"/g)].map((match) => match[1]);

const brotli = async (file) =>
  brotliCompressSync(await readFile(join(dist, file)), {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
  }).length;

let total = 0;
for (const file of entry) {
  const size = await brotli(file);
  total += size;
  console.log(`entry  ${String(size).padStart(7)} B  ${file}`);
}
console.log(`entry  ${String(total).padStart(7)} B  total, Brotli 11`);
for (const file of (await readdir(join(dist, 'assets'))).filter((name) => name.endsWith('.js'))) {
  if (!entry.includes(`assets/${file}`)) console.log(`later  ${String(await brotli(`assets/${file}`)).padStart(7)} B  assets/${file}`);
}
