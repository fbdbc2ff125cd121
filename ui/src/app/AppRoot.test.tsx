import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { fails, fakeBackend, pending } from '../test/fakeBackend';
import { AppRoot } from './AppRoot';

vi.mock('../lib/invoke');

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

function startPage() {
  const backend = fakeBackend();
  const user = userEvent.setup({ delay: null });
  render(<AppRoot />);
  return { backend, user };
}

async function startOnStatus() {
  const started = startPage();
  await advance(1200);
  return started;
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('AppRoot', () => {
  it('shows the splash for 1200 ms while the monitor already runs, then the status panel and the window', async () => {
    const { backend } = startPage();
    expect(screen.getByRole('heading', { name: 'HOOONK!' })).toBeInTheDocument();
    await advance(1000);
    expect(backend.calls('get_idle_time')).toHaveLength(1);
    expect(screen.getByRole('heading', { name: 'HOOONK!' })).toBeInTheDocument();
    expect(backend.calls('show_main_window')).toHaveLength(0);
    await advance(200);
    expect(screen.queryByRole('heading', { name: 'HOOONK!' })).not.toBeInTheDocument();
    expect(screen.getByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
    await advance(5000);
    expect(backend.calls('show_main_window')).toEqual([{}]);
  });

  it('pauses and resumes the monitor from the status panel', async () => {
    const { backend, user } = await startOnStatus();
    backend.state.idle = 65;
    await advance(1000);
    expect(screen.getByText('Idle for 00:01:05')).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Pause Session' }));
    expect(screen.getByText('Timer inactive')).toBeInTheDocument();
    const reads = backend.calls('get_idle_time').length;
    await advance(3000);
    expect(backend.calls('get_idle_time')).toHaveLength(reads);

    await user.click(screen.getByRole('button', { name: 'Resume Monitoring' }));
    expect(screen.getByText('Idle for 00:00:00')).toBeInTheDocument();
    await advance(1000);
    expect(screen.getByText('Idle for 00:01:05')).toBeInTheDocument();
  });

  it('previews the active sound without counting a nag', async () => {
    const { backend, user } = await startOnStatus();
    await user.click(screen.getByRole('button', { name: 'Listen Sound' }));
    await user.click(screen.getByRole('button', { name: 'Listen Sound' }));
    expect(backend.calls('play_sound')).toEqual([{ name: 'hoooonk.mp3' }, { name: 'hoooonk.mp3' }]);
    expect(screen.getByText('Nags').nextSibling).toHaveTextContent('0');
  });

  it('keeps the choices made in the settings and plays the newly active sound', async () => {
    const { backend, user } = await startOnStatus();
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    await user.click(screen.getByRole('button', { name: '10s' }));
    const uoooo = screen.getByRole('listitem', { name: 'Uoooo Motivation' });
    await user.click(within(uoooo).getByRole('button', { name: 'Set Uoooo Motivation as default' }));
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(backend.calls('stop_sound')).toHaveLength(1);

    await user.click(await screen.findByRole('button', { name: 'Listen Sound' }));
    expect(backend.calls('play_sound').at(-1)).toEqual({ name: 'uoooo.mp3' });

    // The monitor uses the new threshold: 10 seconds of idle time sound the alarm.
    backend.state.idle = 10;
    await advance(1000);
    expect(screen.getByText('Nags').nextSibling).toHaveTextContent('1');

    // Opening the settings again shows the chosen preset; the panel's own state starts afresh.
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    expect(screen.getByRole('button', { name: '10s' })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByRole('spinbutton', { name: 'Custom seconds' })).toHaveValue(null);
  });

  it('moves the keyboard focus to the heading of the view that opens', async () => {
    const { user } = await startOnStatus();
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    expect(screen.getByRole('heading', { name: 'Settings' })).toHaveFocus();
    await user.click(screen.getByRole('button', { name: 'Back' }));
    expect(await screen.findByRole('heading', { name: 'Current Status' })).toHaveFocus();
  });

  it('stays in the settings until the sound has stopped', async () => {
    const { backend, user } = await startOnStatus();
    const stopped = pending();
    backend.handlers.stop_sound = () => stopped.promise;
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(backend.calls('stop_sound')).toHaveLength(1);
    expect(screen.getByRole('heading', { name: 'Settings' })).toBeInTheDocument();
    await act(async () => stopped.resolve(null));
    expect(await screen.findByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
  });

  it('returns to the status panel when leaving the settings cannot stop the sound', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { backend, user } = await startOnStatus();
    backend.handlers.stop_sound = fails('sending on a closed channel');
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    await user.click(screen.getByRole('button', { name: 'Back' }));
    expect(await screen.findByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith('Failed to stop sound:', 'sending on a closed channel');
  });
});
