// A short soak of the real app (bench/soak.mjs): a 10 s threshold with repeat on and nobody at the machine;
// every multiple of 10 s sounds exactly one alarm. HOONK_SOAK_MINUTES sets the length (2 by default).
// e2e: starts first (two minutes of alarms)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { join } from 'node:path';
import { ROOT } from './harness.mjs';

const MINUTES = Number(process.env.HOONK_SOAK_MINUTES ?? 2);

test(`${MINUTES} minutes untouched: one alarm per multiple of the threshold`, { timeout: (MINUTES * 60 + 90) * 1000 }, async () => {
  const soak = spawn(process.execPath, ['--experimental-websocket', join(ROOT, 'bench/soak.mjs'), '--minutes', String(MINUTES)], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let output = '';
  soak.stdout.setEncoding('utf8');
  soak.stdout.on('data', (chunk) => (output += chunk));
  const [code] = await once(soak, 'exit');
  console.log(output.trimEnd());
  assert.equal(code, 0, 'the soak found an alarm lost or doubled, or the app ended');
});
