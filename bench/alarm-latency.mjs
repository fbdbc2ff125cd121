// Alarm latency of the real app: a 10 s threshold chosen in the settings panel, then no input; the time from
// the last input to the "Audio starting... 🔈" line and to the first sample above silence in SDL's disk
// output, with the window shown and closed to the tray.
//
//   node --experimental-websocket bench/alarm-latency.mjs [--trials 5]
//
// How it is seen: the line when the bench reads it from the app's stdout (flushed per line); the sound when
// the bench, reading the disk driver's file every 5 ms, first finds a sample louder than ±200. The disk
// driver writes its mix in buffers of 2048 frames (46 ms) at the pace of real time, and the file starts over
// each time the device opens, so the sound's time is when it reached the "device", to within a buffer and a
// poll. The input's time is taken just before xdotool moves the pointer, so every figure may be a few ms long.
import { parseArgs } from 'node:util';
import { openSync, readSync, fstatSync, closeSync, existsSync } from 'node:fs';
import { startXvfb, launchApp, sleep, EXE } from '../tests/e2e/harness.mjs';

const { values: opts } = parseArgs({ options: { trials: { type: 'string', default: '5' } } });
const TRIALS = Number(opts.trials);
const THRESHOLD_S = 10;
const LOUD = 200;

// Follows the disk driver's file: gives the time at which a loud sample first appears after `since`.
function watchSound(path) {
  let offset = 0;
  let loudAt = null;
  let stopped = false;
  const poll = () => {
    if (stopped) return;
    if (existsSync(path)) {
      const fd = openSync(path, 'r');
      try {
        const size = fstatSync(fd).size;
        if (size < offset) offset = 0; // the device opened again: the file started over
        if (size > offset) {
          const length = (size - offset) & ~1;
          const buf = Buffer.alloc(length);
          readSync(fd, buf, 0, length, offset);
          for (let i = 0; i + 1 < length; i += 2) {
            if (Math.abs(buf.readInt16LE(i)) > LOUD) {
              loudAt ??= Date.now();
              break;
            }
          }
          offset += length;
        }
      } finally {
        closeSync(fd);
      }
    }
    setTimeout(poll, 5);
  };
  poll();
  return {
    reset() {
      loudAt = null;
    },
    get loudAt() {
      return loudAt;
    },
    stop() {
      stopped = true;
    },
  };
}

const xvfb = await startXvfb();
const app = await launchApp(xvfb, { trayHost: true });
const results = { shown: [], hidden: [] };
const watch = watchSound(app.audioFile);
try {
  await app.waitViewable(true, 15000);
  await sleep(500);
  await app.chooseThreshold('10s');
  for (const state of ['shown', 'hidden']) {
    if (state === 'hidden') {
      await app.closeWindow();
      await app.waitViewable(false);
    }
    for (let t = 0; t < TRIALS; t++) {
      // The alarm of the trial before has ended. The monitor ticks once a second at its own phase: trials
      // start at steps of a fifth of a second so that the input falls at every part of a tick.
      await sleep(3000 + (t % 5) * 200);
      const mark = app.mark();
      watch.reset();
      const input = await app.touch(300 + t, 300);
      const line = await app.waitForLine('Audio starting... 🔈', { from: mark, timeout: 20000 });
      const deadline = Date.now() + 3000;
      while (watch.loudAt === null && Date.now() < deadline) await sleep(5);
      results[state].push({ line: (line.at - input) / 1000, sound: watch.loudAt && (watch.loudAt - input) / 1000 });
      await app.touch(600, 600 + t); // the user is back
    }
  }
} finally {
  watch.stop();
  await app.stop();
  await xvfb.stop();
}

const stats = (values) => {
  const v = values.filter((x) => x !== null).sort((a, b) => a - b);
  return `median ${v[Math.floor(v.length / 2)].toFixed(3)} s, min ${v[0].toFixed(3)}, max ${v.at(-1).toFixed(3)}`;
};
console.log(`alarm latency: ${EXE}; threshold ${THRESHOLD_S} s; ${TRIALS} trials per state; seconds after the last input`);
console.log('| window | trial | "Audio starting..." | first loud sample |');
console.log('|---|---|---|---|');
for (const [state, rows] of Object.entries(results))
  rows.forEach((r, i) => console.log(`| ${state} | ${i + 1} | ${r.line.toFixed(3)} | ${r.sound === null ? 'none' : r.sound.toFixed(3)} |`));
for (const [state, rows] of Object.entries(results)) {
  console.log(`${state}: line ${stats(rows.map((r) => r.line))}; sound ${stats(rows.map((r) => r.sound))}`);
  const worst = Math.max(...rows.map((r) => r.sound ?? Infinity)) - THRESHOLD_S;
  console.log(`  worst sound after the threshold: ${worst.toFixed(3)} s (target ≤ 1.1 s)`);
}
