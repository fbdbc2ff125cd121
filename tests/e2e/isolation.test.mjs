// Files that run together keep apart (scripts/test runs two or three at a time): two copies of a file that
// starts the real app, which takes the session's one-instance name on its bus and shows its window "Hoonk" on
// its display, run at the same time under node's runner as scripts/test runs them. Both pass, and each was
// given its own display, bus, home, runtime folder, inspector port and pictures folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import { tempDir } from './harness.mjs';

const execFileP = promisify(execFile);
const FIXTURE = pathToFileURL(join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'side-by-side.mjs')).href;

test('two files that would collide on a shared display or bus both pass when run together', { timeout: 300000 }, async () => {
  const meet = tempDir('hoonk-side-by-side-');
  try {
    const files = ['one', 'two'].map((side) => {
      const file = join(meet, `${side}.test.mjs`);
      writeFileSync(file, `process.env.HOONK_SIDE = '${side}';\nawait import(${JSON.stringify(FIXTURE)});\n`);
      return file;
    });
    // A runner of its own, as scripts/test starts one: without the variable that would make it report to ours.
    const env = { ...process.env, HOONK_SIDE_BY_SIDE: meet };
    delete env.NODE_TEST_CONTEXT;
    const run = await execFileP(
      process.execPath,
      ['--experimental-websocket', '--test', '--test-concurrency=2', '--test-reporter=tap', ...files],
      { env, timeout: 280000, maxBuffer: 1 << 24 },
    ).catch((e) => e);
    assert.equal(run.code ?? 0, 0, `the runner failed:\n${run.stdout}\n${run.stderr}`);
    assert.match(run.stdout, /^# pass 2$/m);
    assert.match(run.stdout, /^# fail 0$/m);

    const [one, two] = ['one', 'two'].map((side) => JSON.parse(readFileSync(join(meet, `${side}.json`), 'utf8')));
    for (const key of ['display', 'bus', 'home', 'runtime', 'inspector', 'artifacts'])
      assert.notEqual(one[key], two[key], `both sides were given the same ${key}: ${one[key]}`);
  } finally {
    rmSync(meet, { recursive: true, force: true });
  }
});
