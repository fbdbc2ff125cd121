import { describe, expect, it } from 'vitest';

import { parsePlayResult } from './soundOutcome';

describe('parsePlayResult', () => {
  it.each([
    [{ kind: 'alarm', ok: true, reason: null, detail: '' }, { kind: 'alarm', ok: true, reason: null, detail: '' }],
    [
      { kind: 'preview', ok: false, reason: 'no-output', detail: 'No such device' },
      { kind: 'preview', ok: false, reason: 'no-output', detail: 'No such device' },
    ],
    [{ kind: 'alarm', ok: false, reason: 'cannot-decode' }, { kind: 'alarm', ok: false, reason: 'cannot-decode', detail: '' }],
    // A success carries no reason, whatever came with it.
    [{ kind: 'alarm', ok: true, reason: 'no-output', detail: 3 }, { kind: 'alarm', ok: true, reason: null, detail: '' }],
  ])('reads %j', (payload, expected) => {
    expect(parsePlayResult(payload)).toEqual(expected);
  });

  it.each([null, 'alarm', {}, { kind: 'beep', ok: true }, { kind: 'alarm', ok: 'no' }, { kind: 'alarm', ok: false, reason: 'loud' }])(
    'refuses %j',
    (payload) => {
      expect(parsePlayResult(payload)).toBeNull();
    },
  );
});
