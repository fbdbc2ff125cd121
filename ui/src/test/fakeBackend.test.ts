import { describe, expect, it, vi } from 'vitest';

import { listenToBackend } from '../lib/invoke';
import { fakeBackend } from './fakeBackend';

vi.mock('../lib/invoke');

describe('fakeBackend emit', () => {
  it('reaches the listeners of that name until they stop listening', () => {
    const backend = fakeBackend();
    const tray = vi.fn();
    const other = vi.fn();
    const stop = listenToBackend('tray-menu', tray);
    listenToBackend('presence', other);
    expect(backend.listening('tray-menu')).toBe(1);

    backend.emit('tray-menu', { id: 'resume' });
    stop();
    backend.emit('tray-menu', { id: 'pause-1h' });
    expect(tray.mock.calls).toEqual([[{ id: 'resume' }]]);
    expect(other).not.toHaveBeenCalled();
    expect(backend.listening('tray-menu')).toBe(0);
  });
});
