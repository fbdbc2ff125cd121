import { afterEach, describe, expect, it, vi } from 'vitest';

import { NO_BRIDGE_ERROR, invokeCommand, listenToBackend } from './invoke';

function installBridge(postMessage: (message: unknown) => Promise<unknown>) {
  window.webkit = { messageHandlers: { invoke: { postMessage: vi.fn(postMessage) } } };
  return window.webkit.messageHandlers!.invoke!.postMessage;
}

afterEach(() => {
  delete window.webkit;
  delete window.hoonkIdleSeconds;
});

describe('invokeCommand', () => {
  it('sends the command with its arguments and resolves with the reply', async () => {
    const post = installBridge(async () => 42);
    await expect(invokeCommand<number>('get_idle_time')).resolves.toBe(42);
    await invokeCommand('play_sound', { name: 'uoooo.mp3' });
    expect(post).toHaveBeenNthCalledWith(1, { cmd: 'get_idle_time', args: {} });
    expect(post).toHaveBeenNthCalledWith(2, { cmd: 'play_sound', args: { name: 'uoooo.mp3' } });
  });

  it('reads the idle time in the page when the shell offers that, and sends everything else over the bridge', async () => {
    const post = installBridge(async () => null);
    window.hoonkIdleSeconds = vi.fn(() => 7);
    await expect(invokeCommand<number>('get_idle_time')).resolves.toBe(7);
    await invokeCommand('stop_sound');
    expect(post).toHaveBeenCalledTimes(1);
    expect(post).toHaveBeenCalledWith({ cmd: 'stop_sound', args: {} });
  });

  it('passes options only when given', async () => {
    const post = installBridge(async () => null);
    await invokeCommand('stop_sound', {}, { headers: { a: 'b' } });
    expect(post).toHaveBeenCalledWith({ cmd: 'stop_sound', args: {}, options: { headers: { a: 'b' } } });
  });

  it.each([
    ['an Error', new Error('Command x not found')],
    ['a string', 'Command x not found'],
  ])('rejects with the error text when the bridge rejects with %s', async (_name, failure) => {
    installBridge(() => Promise.reject(failure));
    await expect(invokeCommand('x')).rejects.toBe('Command x not found');
  });

  it('sends what a JSON round trip makes of the arguments', async () => {
    const post = installBridge(async () => null);
    await invokeCommand('x', { when: new Date(0), missing: undefined, list: [1, undefined], nested: { n: NaN } });
    expect(post).toHaveBeenCalledWith({
      cmd: 'x',
      args: { when: '1970-01-01T00:00:00.000Z', list: [1, null], nested: { n: null } },
    });
  });

  const cyclic: Record<string, unknown> = { a: 1 };
  cyclic.self = cyclic;
  it.each([
    ['a function', { done: () => 1 }, 'Cannot send x: "done" is a function; only JSON values can be sent'],
    ['a symbol', { tag: Symbol('t') }, 'Cannot send x: "tag" is a symbol; only JSON values can be sent'],
    ['a function in a list', { list: [1, () => 2] }, 'Cannot send x: "1" is a function; only JSON values can be sent'],
    ['a cyclic object', { cyclic }, 'Cannot send x: an object holds itself; only JSON values can be sent'],
    ['a BigInt', { n: 10n }, /^Cannot send x: .*BigInt.*; only JSON values can be sent$/],
  ])('rejects arguments holding %s, without posting them', async (_name, args, expected) => {
    const post = installBridge(async () => null);
    const call = invokeCommand('x', args);
    if (typeof expected === 'string') await expect(call).rejects.toBe(expected);
    else await expect(call).rejects.toMatch(expected);
    expect(post).not.toHaveBeenCalled();
  });

  it('rejects with a clear text, not a throw, outside the native window', async () => {
    const call = invokeCommand('get_idle_time');
    await expect(call).rejects.toBe(NO_BRIDGE_ERROR);
  });
});

describe('listenToBackend', () => {
  const fromBackend = (detail: unknown) => window.dispatchEvent(new CustomEvent('hoonk:backend', { detail }));
  const stops: (() => void)[] = [];
  const listen = (name: string, handler: (payload: unknown) => void) => {
    const stop = listenToBackend(name, handler);
    stops.push(stop);
    return stop;
  };
  afterEach(() => {
    stops.splice(0).forEach((stop) => stop());
    vi.restoreAllMocks();
  });

  it('hands each handler the payloads of its own message name, in order', () => {
    const tray = vi.fn();
    const presence = vi.fn();
    listen('tray-menu', tray);
    listen('presence', presence);
    fromBackend({ name: 'tray-menu', payload: { id: 'pause-30m' } });
    fromBackend({ name: 'presence', payload: null });
    fromBackend({ name: 'tray-menu', payload: { id: 'resume' } });
    expect(tray.mock.calls).toEqual([[{ id: 'pause-30m' }], [{ id: 'resume' }]]);
    expect(presence.mock.calls).toEqual([[null]]);
  });

  it('stops calling a handler once it unsubscribes, and keeps calling the others', () => {
    const first = vi.fn();
    const second = vi.fn();
    const stopFirst = listen('tray-menu', first);
    listen('tray-menu', second);
    stopFirst();
    stopFirst();
    fromBackend({ name: 'tray-menu', payload: 1 });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith(1);
  });

  it('counts the same function listening twice as two subscriptions', () => {
    const handler = vi.fn();
    const stopOne = listen('tray-menu', handler);
    listen('tray-menu', handler);
    fromBackend({ name: 'tray-menu', payload: 1 });
    stopOne();
    fromBackend({ name: 'tray-menu', payload: 2 });
    expect(handler.mock.calls).toEqual([[1], [1], [2]]);
  });

  it('hears nothing once every handler has unsubscribed', () => {
    const handler = vi.fn();
    const remove = vi.spyOn(window, 'removeEventListener');
    listen('tray-menu', handler)();
    expect(remove).toHaveBeenCalledWith('hoonk:backend', expect.any(Function));
    fromBackend({ name: 'tray-menu', payload: 1 });
    expect(handler).not.toHaveBeenCalled();
  });

  it('keeps delivering to the other handlers when one throws', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const after = vi.fn();
    listen('tray-menu', () => {
      throw new Error('broken');
    });
    listen('tray-menu', after);
    fromBackend({ name: 'tray-menu', payload: 1 });
    expect(after).toHaveBeenCalledWith(1);
    expect(error).toHaveBeenCalledWith(`A handler of the back end's "tray-menu" message failed: broken`);
  });

  it.each([
    ['no detail', undefined],
    ['a detail without a name', { payload: 1 }],
    ['a name that is not text', { name: 7, payload: 1 }],
  ])('ignores an event with %s', (_case, detail) => {
    const handler = vi.fn();
    listen('7', handler);
    fromBackend(detail);
    expect(handler).not.toHaveBeenCalled();
  });
});
