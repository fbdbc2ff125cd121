// A reporter for node's test runner (scripts/test): one line per test file, "name seconds", when the file's
// process has ended. The seconds count from the file's start to its end, hooks and waits included.
import { basename } from 'node:path';

export default async function* fileSeconds(source) {
  for await (const event of source) {
    const { data } = event;
    if (event.type !== 'test:complete' || !data.file || data.name !== data.file) continue;
    const seconds = (data.details?.duration_ms ?? 0) / 1000;
    yield `${basename(data.file).replace(/\.test\.mjs$/, '')} ${Math.round(seconds)}\n`;
  }
}
