import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { SeenApp } from '../../lib/presence';
import type { IgnoredApp, RepeatLimit } from '../../lib/settings';
import { DEFAULT_SOUNDS, type SoundEntry } from '../../lib/sounds';
import { DEFAULT_WORKING_HOURS } from '../../lib/workingHours';
import { expectNoCapitalsInNames } from '../../test/a11y';
import { type Settle, fails, fakeBackend, pending } from '../../test/fakeBackend';
import { CUSTOM_COMMIT_PAUSE_MS } from './IdleDetectionSection';
import { SettingsPanel } from './SettingsPanel';

vi.mock('../../lib/invoke');

const ding: SoundEntry = { id: 'k3x9', name: 'ding.wav', file: '/m/ding.wav', isDefault: false, desc: 'Imported sound' };

interface Choices {
  idleThreshold: number;
  isRepeatEnabled: boolean;
  activeSoundId: string;
  sounds: readonly SoundEntry[];
  quietWhileFullScreen: boolean;
  quietWhileLocked: boolean;
  quietDuringCalls: boolean;
  quietWhileDoNotDisturb: boolean;
  ignoredApps: readonly IgnoredApp[];
  seenApps: readonly SeenApp[];
  volume: number;
  gentleStart: boolean;
  keepHistory: boolean;
  notifyWithAlarm: boolean;
}

/** Renders the panel over real state, as the page root holds it, and reports every change. */
function renderSettings(initial: Partial<Choices> = {}) {
  const changes = {
    onBack: vi.fn(),
    threshold: vi.fn<(seconds: number) => void>(),
    repeat: vi.fn<(enabled: boolean) => void>(),
    repeatLimit: vi.fn<(limit: number) => void>(),
    active: vi.fn<(id: string) => void>(),
    volume: vi.fn<(volume: number) => void>(),
  };
  const latest = {
    sounds: [] as readonly SoundEntry[],
    ignoredApps: [] as readonly IgnoredApp[],
    workingHours: DEFAULT_WORKING_HOURS,
  };

  function Harness() {
    const [idleThreshold, setIdleThreshold] = useState(initial.idleThreshold ?? 180);
    const [isRepeatEnabled, setIsRepeatEnabled] = useState(initial.isRepeatEnabled ?? true);
    const [repeatLimit, setRepeatLimit] = useState<RepeatLimit>(0);
    const [workingHours, setWorkingHours] = useState(DEFAULT_WORKING_HOURS);
    latest.workingHours = workingHours;
    const [activeSoundId, setActiveSoundId] = useState(initial.activeSoundId ?? 'default');
    const [sounds, setSounds] = useState(initial.sounds ?? DEFAULT_SOUNDS);
    const [quiet, setQuiet] = useState(initial.quietWhileFullScreen ?? true);
    const [quietLocked, setQuietLocked] = useState(initial.quietWhileLocked ?? false);
    const [quietCalls, setQuietCalls] = useState(initial.quietDuringCalls ?? true);
    const [quietDnd, setQuietDnd] = useState(initial.quietWhileDoNotDisturb ?? false);
    const [ignoredApps, setIgnoredApps] = useState(initial.ignoredApps ?? []);
    latest.ignoredApps = ignoredApps;
    const [volume, setVolume] = useState(initial.volume ?? 100);
    const [gentleStart, setGentleStart] = useState(initial.gentleStart ?? false);
    const [keepHistory, setKeepHistory] = useState(initial.keepHistory ?? true);
    const [notifyWithAlarm, setNotifyWithAlarm] = useState(initial.notifyWithAlarm ?? false);
    latest.sounds = sounds;
    return (
      <SettingsPanel
        onBack={changes.onBack}
        idleThreshold={idleThreshold}
        setIdleThreshold={(seconds) => (changes.threshold(seconds), setIdleThreshold(seconds))}
        isRepeatEnabled={isRepeatEnabled}
        setIsRepeatEnabled={(enabled) => (changes.repeat(enabled), setIsRepeatEnabled(enabled))}
        repeatLimit={repeatLimit}
        setRepeatLimit={(limit) => (changes.repeatLimit(limit), setRepeatLimit(limit))}
        workingHours={workingHours}
        setWorkingHours={setWorkingHours}
        activeSoundId={activeSoundId}
        setActiveSoundId={(id) => (changes.active(id), setActiveSoundId(id))}
        sounds={sounds}
        setSounds={setSounds}
        quietWhileFullScreen={quiet}
        setQuietWhileFullScreen={setQuiet}
        quietWhileLocked={quietLocked}
        setQuietWhileLocked={setQuietLocked}
        quietDuringCalls={quietCalls}
        setQuietDuringCalls={setQuietCalls}
        quietWhileDoNotDisturb={quietDnd}
        setQuietWhileDoNotDisturb={setQuietDnd}
        ignoredApps={ignoredApps}
        setIgnoredApps={setIgnoredApps}
        seenApps={initial.seenApps ?? []}
        volume={volume}
        setVolume={(next) => (changes.volume(next), setVolume(next))}
        gentleStart={gentleStart}
        setGentleStart={setGentleStart}
        keepHistory={keepHistory}
        setKeepHistory={setKeepHistory}
        notifyWithAlarm={notifyWithAlarm}
        setNotifyWithAlarm={setNotifyWithAlarm}
      />
    );
  }

  const { unmount } = render(<Harness />);
  return { changes, latest, unmount };
}

const row = (name: string) => screen.getByRole('listitem', { name });
const pressed = (name: string) => screen.getByRole('button', { name }).getAttribute('aria-pressed');

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('threshold', () => {
  it.each([
    { saved: 42, shown: '42' },
    { saved: 180, shown: '' },
  ])('shows a saved threshold of $saved in the custom field only when no preset holds it', ({ saved, shown }) => {
    renderSettings({ idleThreshold: saved });
    expect(screen.getByRole('textbox', { name: 'Custom seconds' })).toHaveValue(shown);
  });

  it('selects the preset that equals the threshold, and a click chooses another', async () => {
    renderSettings();
    expect(pressed('3 minutes')).toBe('true');
    await userEvent.click(screen.getByRole('button', { name: '10 seconds' }));
    expect(pressed('10 seconds')).toBe('true');
    expect(pressed('3 minutes')).toBe('false');
  });

  const customField = () => screen.getByRole('textbox', { name: 'Custom seconds' });

  describe('the custom field', () => {
    beforeEach(() => {
      vi.useFakeTimers();
    });
    afterEach(() => {
      vi.useRealTimers();
    });
    const typist = () => userEvent.setup({ advanceTimers: vi.advanceTimersByTime });

    it.each([
      ['Enter', async (user: ReturnType<typeof typist>) => user.keyboard('{Enter}')],
      ['leaving the field', async (user: ReturnType<typeof typist>) => user.tab()],
      ['a pause in typing', async () => act(() => vi.advanceTimersByTimeAsync(CUSTOM_COMMIT_PAUSE_MS))],
    ])('sets the typed threshold once, on %s', async (_name, commit) => {
      const { changes } = renderSettings();
      const user = typist();
      await user.type(customField(), '120');
      await act(() => vi.advanceTimersByTimeAsync(CUSTOM_COMMIT_PAUSE_MS - 100));
      expect(changes.threshold).not.toHaveBeenCalled();
      await commit(user);
      expect(changes.threshold.mock.calls).toEqual([[120]]);
      await act(() => vi.advanceTimersByTimeAsync(2 * CUSTOM_COMMIT_PAUSE_MS));
      expect(changes.threshold.mock.calls).toEqual([[120]]);
    });

    it.each([
      ['30', 30, '30s'],
      ['1', 1, undefined],
      ['86400', 86400, undefined],
      [' 90 ', 90, undefined],
    ])('a typed %j sets the threshold to %i', async (typed, seconds, preset) => {
      const { changes } = renderSettings();
      await typist().type(customField(), `${typed}{Enter}`);
      expect(changes.threshold).toHaveBeenLastCalledWith(seconds);
      const selected = screen.queryAllByRole('button', { pressed: true }).map((button) => button.textContent);
      expect(selected).toEqual(preset ? [preset] : []);
      expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    });

    // Nothing the field refuses reaches the settings: a threshold of 0 or less would silence the alarm for good.
    it.each([
      ['0', /Too short: the shortest wait is 1 second/],
      ['-5', /Too short/],
      ['0.5', /Too short/],
      ['2.5', /Whole seconds only/],
      ['abc', /Not a number/],
      ['86401', /Too long: the longest wait is 86400 seconds \(one day\)/],
      ['-86401', /Too short/],
      ['99999999999999999999', /Too long/],
    ])('refuses %j before saving it and says why, until a usable value comes', async (typed, message) => {
      const { changes } = renderSettings();
      const user = typist();
      await user.type(customField(), `${typed}{Enter}`);
      expect(changes.threshold).not.toHaveBeenCalled();
      expect(screen.getByRole('alert')).toHaveTextContent(message);
      expect(customField()).toHaveAttribute('aria-invalid', 'true');
      expect(customField()).toHaveAccessibleDescription(message);
      expect(pressed('3 minutes')).toBe('true');

      await user.clear(customField());
      await user.type(customField(), '90{Enter}');
      expect(changes.threshold.mock.calls).toEqual([[90]]);
      expect(screen.queryByRole('alert')).not.toBeInTheDocument();
      expect(customField()).toHaveAttribute('aria-invalid', 'false');
    });

    it('says at once what is wrong with the new text, never what was wrong with the old', async () => {
      renderSettings();
      const user = typist();
      await user.type(customField(), '99999999{Enter}');
      expect(screen.getByRole('alert')).toHaveTextContent(/Too long/);
      await user.clear(customField());
      expect(screen.getByRole('alert')).toHaveTextContent(/Type a whole number of seconds, from 1 to 86400/);
      await user.type(customField(), 'abc');
      expect(screen.getByRole('alert')).toHaveTextContent(/Not a number/);
    });

    it('says what it takes when the field is left empty, and keeps the threshold', async () => {
      const { changes } = renderSettings({ idleThreshold: 42 });
      const user = typist();
      await user.clear(customField());
      await user.keyboard('{Enter}');
      expect(changes.threshold).not.toHaveBeenCalled();
      expect(screen.getByRole('alert')).toHaveTextContent(/Type a whole number of seconds/);
    });

    it('shows the preset after a preset click, and no typed value comes after it', async () => {
      const { changes } = renderSettings();
      const user = typist();
      await user.type(customField(), '42');
      // Leaving the field for the preset commits 42 first; the preset then wins.
      await user.click(screen.getByRole('button', { name: '30 seconds' }));
      expect(customField()).toHaveValue('30');
      await act(() => vi.advanceTimersByTimeAsync(2 * CUSTOM_COMMIT_PAUSE_MS));
      expect(changes.threshold).toHaveBeenLastCalledWith(30);
      expect(pressed('30 seconds')).toBe('true');
    });

    it('commits a value still waiting when the panel closes', async () => {
      const { changes, unmount } = renderSettings();
      await typist().type(customField(), '75');
      unmount();
      expect(changes.threshold.mock.calls).toEqual([[75]]);
    });
  });

  it('names the presets with their unit in full, in a group named for the wait', () => {
    renderSettings({ idleThreshold: 45 });
    const group = screen.getByRole('group', { name: 'Wait time before triggering the sound' });
    const presets = within(group).getAllByRole('button');
    expect(presets.map((button) => [button.getAttribute('aria-label'), button.getAttribute('aria-pressed')])).toEqual([
      ['10 seconds', 'false'],
      ['30 seconds', 'false'],
      ['45 seconds', 'true'],
      ['1 minute', 'false'],
      ['3 minutes', 'false'],
      ['5 minutes', 'false'],
      ['10 minutes', 'false'],
    ]);
    expect(within(group).getByRole('textbox', { name: 'Custom seconds' })).toBeInTheDocument();
  });

  it('reads every name in its own case, whatever the capitals shown', () => {
    renderSettings({ sounds: [...DEFAULT_SOUNDS, ding] });
    expect(screen.getByRole('switch', { name: 'Repeats' })).toBeInTheDocument();
    expectNoCapitalsInNames(document.body);
  });

  it('turns repeat over with the pill', async () => {
    const { changes } = renderSettings();
    const pill = screen.getByRole('switch', { name: 'Repeats' });
    expect(pill).toBeChecked();
    await userEvent.click(pill);
    expect(pill).not.toBeChecked();
    expect(changes.repeat).toHaveBeenCalledWith(false);
  });
});

describe('gallery', () => {
  it('marks the active entry and offers Delete only on imported entries that are not active', async () => {
    renderSettings({ sounds: [...DEFAULT_SOUNDS, ding] });
    expect(within(row('Hoonk (Default)')).getByText('Active')).toBeInTheDocument();
    expect(within(row('Hoonk (Default)')).queryByRole('button', { name: /as default$/ })).toBeNull();
    for (const name of ['Uoooo Motivation', '👽 Alien Abduction']) {
      expect(within(row(name)).getByRole('button', { name: `Set ${name} as default` })).toBeInTheDocument();
      expect(within(row(name)).queryByRole('button', { name: /^Delete/ })).toBeNull();
    }
    expect(within(row('ding.wav')).getByRole('button', { name: 'Delete ding.wav' })).toBeInTheDocument();
  });

  it('previews an entry, replaces one preview by another without a stop, and stops on a second click', async () => {
    const backend = fakeBackend();
    renderSettings();
    await userEvent.click(screen.getByRole('button', { name: 'Play Uoooo Motivation' }));
    await userEvent.click(screen.getByRole('button', { name: 'Play 👽 Alien Abduction' }));
    expect(backend.calls('play_sound')).toEqual([
      { name: 'uoooo.mp3', volume: 100 },
      { name: 'hoooonk.mp3', volume: 100 },
    ]);
    expect(backend.calls('stop_sound')).toEqual([]);
    expect(screen.getByRole('button', { name: 'Play Uoooo Motivation' })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Stop 👽 Alien Abduction' }));
    expect(backend.calls('stop_sound')).toHaveLength(1);
    expect(screen.getByRole('button', { name: 'Play 👽 Alien Abduction' })).toBeInTheDocument();
  });

  it('keeps the play icon when the preview cannot play', async () => {
    fakeBackend({ play_sound: fails("❌ ERROR: Sound file 'uoooo.mp3' not found in any location!") });
    renderSettings();
    await userEvent.click(screen.getByRole('button', { name: 'Play Uoooo Motivation' }));
    expect(screen.getByRole('button', { name: 'Play Uoooo Motivation' })).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith(
      'Failed to play sound:',
      "❌ ERROR: Sound file 'uoooo.mp3' not found in any location!",
    );
  });

  it('keeps the pause icon when the preview cannot stop', async () => {
    const backend = fakeBackend();
    renderSettings();
    await userEvent.click(screen.getByRole('button', { name: 'Play Uoooo Motivation' }));
    backend.handlers.stop_sound = fails('sending on a closed channel');
    await userEvent.click(screen.getByRole('button', { name: 'Stop Uoooo Motivation' }));
    expect(screen.getByRole('button', { name: 'Stop Uoooo Motivation' })).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith('Failed to stop sound:', 'sending on a closed channel');
  });

  it('sets an entry active', async () => {
    const { changes } = renderSettings();
    await userEvent.click(within(row('Uoooo Motivation')).getByRole('button', { name: 'Set Uoooo Motivation as default' }));
    expect(changes.active).toHaveBeenCalledWith('uoooo');
    expect(within(row('Uoooo Motivation')).getByText('Active')).toBeInTheDocument();
  });

  it('deletes only the chosen entry', async () => {
    const other = { ...ding, id: 'k3x8', name: 'other.wav' };
    const { latest } = renderSettings({ sounds: [...DEFAULT_SOUNDS, ding, other] });
    await userEvent.click(within(row('ding.wav')).getByRole('button', { name: 'Delete ding.wav' }));
    expect(latest.sounds.map((sound) => sound.id)).toEqual(['default', 'uoooo', 'weird', 'k3x8']);
  });
});

describe('keyboard focus', () => {
  const other = { ...ding, id: 'k3x8', name: 'other.wav' };

  it.each([
    ['setting an entry active keeps it in that row', DEFAULT_SOUNDS, 'Set Uoooo Motivation as default', 'Play Uoooo Motivation'],
    ['deleting an entry moves it to the next row', [...DEFAULT_SOUNDS, ding, other], 'Delete ding.wav', 'Play other.wav'],
    ['deleting the last entry moves it to the row before', [...DEFAULT_SOUNDS, ding, other], 'Delete other.wav', 'Play ding.wav'],
  ])('%s', async (_name, sounds, pressedName, focusedName) => {
    renderSettings({ sounds });
    const tool = screen.getByRole('button', { name: pressedName });
    tool.focus();
    await userEvent.keyboard('{Enter}');
    expect(screen.queryByRole('button', { name: pressedName })).toBeNull();
    expect(screen.getByRole('button', { name: focusedName })).toHaveFocus();
  });

  it.each([
    ['removing an ignored application moves it to the next one', 'Remove Spotify', 'Remove VLC'],
    ['removing the last ignored application moves it to the one before', 'Remove VLC', 'Remove Spotify'],
  ])('%s', async (_name, pressedName, focusedName) => {
    fakeBackend();
    renderSettings({
      seenApps: [{ id: 'zoom', name: 'Zoom' }],
      ignoredApps: [
        { id: 'spotify', name: 'Spotify' },
        { id: 'vlc', name: 'VLC' },
      ],
    });
    screen.getByRole('button', { name: pressedName }).focus();
    await userEvent.keyboard('{Enter}');
    expect(screen.getByRole('button', { name: focusedName })).toHaveFocus();
  });

  it('moves to the picker when the only ignored application goes, and to its row when the last one seen is added', async () => {
    fakeBackend();
    renderSettings({ seenApps: [{ id: 'vlc', name: 'VLC' }], ignoredApps: [] });
    screen.getByRole('button', { name: 'Add' }).focus();
    await userEvent.keyboard('{Enter}');
    expect(screen.getByRole('button', { name: 'Remove VLC' })).toHaveFocus();
    await userEvent.keyboard('{Enter}');
    expect(screen.getByRole('combobox', { name: 'Application seen keeping Hoonk quiet' })).toHaveFocus();
  });

  it('moves from a removed range to the next, the one before, then to the day’s "Add a range"', async () => {
    fakeBackend();
    renderSettings();
    await userEvent.click(screen.getByRole('switch', { name: 'Keep to working hours' }));
    screen.getByRole('button', { name: 'Remove Monday, range 1' }).focus();
    await userEvent.keyboard('{Enter}');
    expect(screen.getByRole('button', { name: 'Remove Monday, range 1' })).toHaveFocus();
    await userEvent.keyboard('{Enter}');
    expect(screen.getByRole('button', { name: 'Add a range on Monday' })).toHaveFocus();
  });

  it('moves to the import button when the deleted entry was the only row', async () => {
    renderSettings({ sounds: [ding] });
    screen.getByRole('button', { name: 'Delete ding.wav' }).focus();
    await userEvent.keyboard('{Enter}');
    expect(screen.getByRole('button', { name: 'Drop audio files or click to upload' })).toHaveFocus();
  });
});

describe('import', () => {
  const importButton = () => screen.getByRole('button', { name: 'Drop audio files or click to upload' });

  it('asks the dialog for one audio file and appends the chosen one, inactive', async () => {
    const backend = fakeBackend();
    backend.state.dialogReply = '/Users/me/Music/ding.wav';
    const { latest } = renderSettings();
    await userEvent.click(importButton());
    expect(backend.calls('plugin:dialog|open')).toEqual([
      { options: { multiple: false, filters: [{ name: 'Audio', extensions: ['mp3', 'wav', 'm4a'] }] } },
    ]);
    expect(latest.sounds).toHaveLength(4);
    expect(latest.sounds[3]).toMatchObject({ name: 'ding.wav', file: '/Users/me/Music/ding.wav', isDefault: false });
    expect(within(row('ding.wav')).getByText('Imported sound')).toBeInTheDocument();
    expect(within(row('Hoonk (Default)')).getByText('Active')).toBeInTheDocument();
  });

  it('gives the same file imported twice two entries with their own ids, even when a random draw repeats', async () => {
    const backend = fakeBackend();
    backend.state.dialogReply = 'C:\\Music\\ding.wav';
    // 0.42 gives the id "x4bipu" twice in a row; the second import has to draw again (0.987654321: "00ytu").
    vi.spyOn(Math, 'random').mockReturnValueOnce(0.42).mockReturnValueOnce(0.42).mockReturnValue(0.987654321);
    const { latest } = renderSettings();
    await userEvent.click(importButton());
    await userEvent.click(importButton());
    expect(latest.sounds.slice(3).map(({ id, name }) => [id, name])).toEqual([
      ['x4bipu', 'ding.wav'],
      ['00ytu', 'ding.wav'],
    ]);
    // Deleting one of them leaves the other.
    await userEvent.click(within(screen.getAllByRole('listitem', { name: 'ding.wav' })[0]!).getByRole('button', { name: /^Delete/ }));
    expect(latest.sounds.slice(3).map(({ id }) => id)).toEqual(['00ytu']);
  });

  it.each([
    ['a cancelled dialog', null],
    ['a list', ['/a.mp3', '/b.mp3']],
  ])('changes nothing for %s', async (_name, reply) => {
    const backend = fakeBackend();
    backend.state.dialogReply = reply;
    const { latest } = renderSettings();
    await userEvent.click(importButton());
    expect(latest.sounds).toEqual(DEFAULT_SOUNDS);
  });

  it('writes a failure of the dialog to the console and keeps the list', async () => {
    fakeBackend({ 'plugin:dialog|open': fails('dialog unavailable') });
    const { latest } = renderSettings();
    await userEvent.click(importButton());
    expect(console.error).toHaveBeenCalledWith('Upload failed:', 'dialog unavailable');
    expect(latest.sounds).toEqual(DEFAULT_SOUNDS);
  });
});

describe('leaving', () => {
  it.each(['Back', 'Save Changes'])('"%s" stops any sound, then goes back', async (name) => {
    const backend = fakeBackend();
    const { changes } = renderSettings();
    await userEvent.click(screen.getByRole('button', { name }));
    expect(backend.calls('stop_sound')).toHaveLength(1);
    expect(changes.onBack).toHaveBeenCalledOnce();
  });

  it.each([
    ['succeeds', (settle: Settle) => settle.resolve(null)],
    ['fails', (settle: Settle) => settle.reject('sending on a closed channel')],
  ])('waits until the stop %s before going back', async (_name, finish) => {
    const settle = pending();
    const backend = fakeBackend({ stop_sound: () => settle.promise });
    const { changes } = renderSettings();
    await userEvent.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(backend.calls('stop_sound')).toHaveLength(1);
    expect(changes.onBack).not.toHaveBeenCalled();
    finish(settle);
    await vi.waitFor(() => expect(changes.onBack).toHaveBeenCalledOnce());
  });

  it('goes back even when the stop fails, and says so on the console', async () => {
    fakeBackend({ stop_sound: fails('sending on a closed channel') });
    const { changes } = renderSettings();
    await userEvent.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(changes.onBack).toHaveBeenCalledOnce();
    expect(console.error).toHaveBeenCalledWith('Failed to stop sound:', 'sending on a closed channel');
  });
});

describe('desktop', () => {
  const loginSwitch = () => screen.getByRole('switch', { name: 'Launch at login' });

  it('reads launch at login when the panel opens and turns it on and off through the autostart service', async () => {
    const backend = fakeBackend();
    backend.state.launchAtLogin = true;
    renderSettings();
    await waitFor(() => expect(loginSwitch()).toHaveAttribute('aria-checked', 'true'));
    expect(loginSwitch()).not.toHaveAttribute('aria-disabled');

    await userEvent.click(loginSwitch());
    await waitFor(() => expect(loginSwitch()).not.toHaveAttribute('aria-busy'));
    expect(loginSwitch()).toHaveAttribute('aria-checked', 'false');
    expect(backend.state.launchAtLogin).toBe(false);

    await userEvent.click(loginSwitch());
    await waitFor(() => expect(backend.state.launchAtLogin).toBe(true));
    expect(backend.order().filter((cmd) => cmd.startsWith('plugin:autostart'))).toEqual([
      'plugin:autostart|is_enabled',
      'plugin:autostart|disable',
      'plugin:autostart|enable',
    ]);
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });

  it.each([
    { start: false, command: 'plugin:autostart|enable', message: /could not turn launch at login on: disk full/i },
    { start: true, command: 'plugin:autostart|disable', message: /could not turn launch at login off: disk full/i },
  ])('puts the switch back with a message when $command fails, and it works again', async ({ start, command, message }) => {
    const backend = fakeBackend();
    const works = backend.handlers[command]!;
    backend.handlers[command] = fails('disk full');
    backend.state.launchAtLogin = start;
    renderSettings();
    await waitFor(() => expect(loginSwitch()).not.toHaveAttribute('aria-disabled'));
    await userEvent.click(loginSwitch());
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(loginSwitch()).toHaveAttribute('aria-checked', String(start));
    expect(loginSwitch()).not.toHaveAttribute('aria-disabled');

    backend.handlers[command] = works;
    await userEvent.click(loginSwitch());
    await waitFor(() => expect(loginSwitch()).toHaveAttribute('aria-checked', String(!start)));
    expect(backend.state.launchAtLogin).toBe(!start);
    expect(backend.calls(command)).toHaveLength(2);
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });

  it('keeps the focus on the switch while it changes, says it is busy, ignores clicks, and announces the outcome', async () => {
    const change = pending();
    const backend = fakeBackend({ 'plugin:autostart|enable': () => change.promise });
    renderSettings();
    await waitFor(() => expect(loginSwitch()).not.toHaveAttribute('aria-disabled'));
    loginSwitch().focus();
    await userEvent.keyboard('{Enter}');
    expect(loginSwitch()).toHaveFocus();
    expect(loginSwitch()).toHaveAttribute('aria-busy', 'true');
    expect(loginSwitch()).toHaveAttribute('aria-disabled', 'true');
    await userEvent.click(loginSwitch());
    await userEvent.keyboard('{Enter}');
    expect(backend.order().filter((cmd) => cmd.startsWith('plugin:autostart|') && cmd !== 'plugin:autostart|is_enabled')).toEqual([
      'plugin:autostart|enable',
    ]);

    await act(async () => change.resolve(null));
    expect(loginSwitch()).toHaveFocus();
    expect(loginSwitch()).not.toHaveAttribute('aria-busy');
    expect(loginSwitch()).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByRole('status')).toHaveTextContent('Launch at login is on');
  });

  it('sends one change for a double click', async () => {
    const change = pending();
    const backend = fakeBackend({ 'plugin:autostart|enable': () => change.promise });
    renderSettings();
    await waitFor(() => expect(loginSwitch()).not.toHaveAttribute('aria-disabled'));
    await userEvent.dblClick(loginSwitch());
    await act(async () => change.resolve(null));
    expect(backend.calls('plugin:autostart|enable')).toHaveLength(1);
    expect(backend.calls('plugin:autostart|disable')).toHaveLength(0);
    expect(loginSwitch()).toHaveAttribute('aria-checked', 'true');
  });

  it('says so when the login entry cannot be read, and shows the switch off', async () => {
    fakeBackend({ 'plugin:autostart|is_enabled': fails('no home folder') });
    renderSettings();
    expect(await screen.findByRole('alert')).toHaveTextContent(/no home folder/);
    expect(loginSwitch()).toHaveAttribute('aria-checked', 'false');
  });

  it.each([
    ['Quiet while full screen', 'quietWhileFullScreen'],
    ['Quiet while the screen is locked', 'quietWhileLocked'],
    ['Quiet during calls', 'quietDuringCalls'],
    ['Quiet while Do Not Disturb is on', 'quietWhileDoNotDisturb'],
    ['Keep a history', 'keepHistory'],
  ] as const)('turns "%s" off and on', async (name, key) => {
    fakeBackend();
    renderSettings({ [key]: true });
    const toggle = screen.getByRole('switch', { name });
    expect(toggle).toHaveAttribute('aria-checked', 'true');
    await userEvent.click(toggle);
    expect(toggle).toHaveAttribute('aria-checked', 'false');
    await userEvent.click(toggle);
    expect(toggle).toHaveAttribute('aria-checked', 'true');
  });
});

describe('applications that never keep Hoonk quiet', () => {
  const seenApps = [
    { id: 'org.mozilla.firefox', name: 'Firefox' },
    { id: 'us.zoom.Zoom', name: 'Zoom' },
    { id: 'spotify', name: 'Spotify' },
  ];
  const picker = () => screen.getByRole('combobox', { name: 'Application seen keeping Hoonk quiet' });

  it('adds an application seen by keyboard, offers only those not listed yet, and removes one by name', async () => {
    fakeBackend();
    const { latest } = renderSettings({ seenApps, ignoredApps: [{ id: 'spotify', name: 'Spotify' }] });
    const list = screen.getByRole('group', { name: 'Never quiet for these applications' });
    expect(within(picker()).getAllByRole('option').map((option) => option.textContent)).toEqual(['Firefox', 'Zoom']);
    picker().focus();
    await userEvent.selectOptions(picker(), 'Zoom');
    await userEvent.click(within(list).getByRole('button', { name: 'Add' }));
    expect(latest.ignoredApps).toEqual([
      { id: 'spotify', name: 'Spotify' },
      { id: 'us.zoom.Zoom', name: 'Zoom' },
    ]);
    expect(within(list).getByText('Zoom no longer keeps Hoonk quiet')).toHaveAttribute('aria-live', 'polite');
    expect(within(picker()).getAllByRole('option').map((option) => option.textContent)).toEqual(['Firefox']);

    await userEvent.click(within(list).getByRole('button', { name: 'Remove Spotify' }));
    expect(latest.ignoredApps).toEqual([{ id: 'us.zoom.Zoom', name: 'Zoom' }]);
    expect(within(list).getByText('Spotify keeps Hoonk quiet again')).toHaveAttribute('aria-live', 'polite');
  });

  it('says there is nothing to pick until an application has kept Hoonk quiet, and keeps those listed removable', () => {
    fakeBackend();
    renderSettings({ seenApps: [{ id: 'vlc', name: 'VLC' }], ignoredApps: [{ id: 'vlc', name: 'VLC' }] });
    expect(screen.queryByRole('combobox', { name: 'Application seen keeping Hoonk quiet' })).not.toBeInTheDocument();
    expect(screen.getByText('No other application has kept Hoonk quiet since it started.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Remove VLC' })).toBeInTheDocument();
  });
});

describe('working hours', () => {
  it('is off by default and proposes Monday to Friday, 09:00–12:30 and 13:30–18:00 when turned on', async () => {
    fakeBackend();
    const { latest } = renderSettings();
    expect(screen.queryByRole('group', { name: 'Monday' })).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole('switch', { name: 'Keep to working hours' }));
    expect(latest.workingHours.enabled).toBe(true);
    const monday = screen.getByRole('group', { name: 'Monday' });
    // On the page's clock: English (United States) counts twelve hours.
    expect(within(monday).getByLabelText('Monday, range 1, start')).toHaveValue('9:00 AM');
    expect(within(monday).getByLabelText('Monday, range 2, end')).toHaveValue('6:00 PM');
    expect(within(screen.getByRole('group', { name: 'Sunday' })).getByText('No working hours')).toBeInTheDocument();
  });

  it('changes, adds and removes ranges by name, and copies Monday to the other weekdays', async () => {
    fakeBackend();
    const { latest } = renderSettings();
    await userEvent.click(screen.getByRole('switch', { name: 'Keep to working hours' }));
    const retype = async (label: string, text: string) => {
      await userEvent.clear(screen.getByLabelText(label));
      await userEvent.type(screen.getByLabelText(label), `${text}{Enter}`);
    };
    await retype('Monday, range 1, start', '8:15');
    await userEvent.click(screen.getByRole('button', { name: 'Remove Monday, range 2' }));
    await userEvent.click(screen.getByRole('button', { name: 'Add a range on Saturday' }));
    await retype('Saturday, range 1, end', '2:00 AM');
    // What is not a time is refused with why, and the time stays as it was.
    await retype('Saturday, range 1, start', '25:00');
    expect(screen.getByLabelText('Saturday, range 1, start')).toHaveAttribute('aria-invalid', 'true');
    expect(screen.getByRole('alert')).toHaveTextContent('Not a time: type one such as 9:00 AM');
    await userEvent.click(screen.getByRole('button', { name: 'Copy Monday to the other weekdays' }));
    const monday = [{ start: '08:15', end: '12:30' }];
    expect(latest.workingHours.days).toEqual([monday, monday, monday, monday, monday, [{ start: '09:00', end: '02:00' }], []]);
  });

  it.each([
    ['13 typed into 1:30 PM', '1:30 PM', '13:30', '13:30'],
    ['a 12-hour time', '1:30 PM', '8:05 pm', '20:05'],
    ['a time without minutes', '9:00 AM', '7', '07:00'],
  ])('saves %s as typed and shows it on the page’s clock', async (_name, before, typed, saved) => {
    fakeBackend();
    const { latest } = renderSettings();
    await userEvent.click(screen.getByRole('switch', { name: 'Keep to working hours' }));
    const field = screen.getByLabelText(before === '1:30 PM' ? 'Monday, range 2, start' : 'Monday, range 1, start');
    expect(field).toHaveValue(before);
    await userEvent.clear(field);
    await userEvent.type(field, typed);
    await userEvent.tab();
    expect(latest.workingHours.days[0]?.find((range) => range.start === saved)).toBeDefined();
    expect(field).toHaveValue(new Intl.DateTimeFormat('en-US', { hour: 'numeric', minute: '2-digit', timeZone: 'UTC' }).format(Date.UTC(2026, 0, 1, Number(saved.slice(0, 2)), Number(saved.slice(3)))));
  });
});

describe('repeat limit', () => {
  it('offers never, 3, 5 or 10 alarms while repeats are on, and hides the choice with repeats off', async () => {
    fakeBackend();
    const { changes } = renderSettings();
    const limit = screen.getByRole('combobox', { name: 'Stop repeating' });
    expect(within(limit).getAllByRole('option').map((option) => option.textContent)).toEqual([
      'Never',
      'After 3 alarms',
      'After 5 alarms',
      'After 10 alarms',
    ]);
    await userEvent.selectOptions(limit, 'After 5 alarms');
    expect(changes.repeatLimit).toHaveBeenLastCalledWith(5);
    await userEvent.click(screen.getByRole('switch', { name: 'Repeats' }));
    expect(screen.queryByRole('combobox', { name: 'Stop repeating' })).not.toBeInTheDocument();
  });
});

describe('volume and gentle start', () => {
  const slider = () => screen.getByRole('slider', { name: 'Volume' });
  const slide = (value: number) => fireEvent.change(slider(), { target: { value: String(value) } });

  it('is a range from 0 to 100 % in steps of 5 that announces its value', () => {
    fakeBackend();
    renderSettings({ volume: 40 });
    expect(slider()).toHaveAttribute('type', 'range');
    expect(slider()).toMatchObject({ min: '0', max: '100', step: '5', value: '40' });
    expect(slider()).toHaveAttribute('aria-valuetext', 'Volume 40 %');
  });

  it('changes the sound playing now as it moves, and the next previews play at the new volume', async () => {
    const backend = fakeBackend();
    const { changes } = renderSettings({ volume: 40 });
    await userEvent.click(screen.getByRole('button', { name: 'Play Uoooo Motivation' }));
    slide(70);
    slide(0);
    expect(backend.calls('set_sound_volume')).toEqual([{ volume: 70 }, { volume: 0 }]);
    expect(changes.volume.mock.calls).toEqual([[70], [0]]);
    expect(slider()).toHaveAttribute('aria-valuetext', 'Volume 0 %');
    expect(backend.calls('stop_sound')).toEqual([]);
    slide(55);
    await userEvent.click(screen.getByRole('button', { name: 'Play 👽 Alien Abduction' }));
    expect(backend.calls('play_sound')).toEqual([
      { name: 'uoooo.mp3', volume: 40 },
      { name: 'hoooonk.mp3', volume: 55 },
    ]);
  });

  it('still moves when the back end cannot change the volume, and says why on the console', async () => {
    fakeBackend({ set_sound_volume: fails('sending on a closed channel') });
    const { changes } = renderSettings();
    slide(35);
    expect(changes.volume).toHaveBeenCalledWith(35);
    await waitFor(() =>
      expect(console.error).toHaveBeenCalledWith('Failed to change the volume:', 'sending on a closed channel'),
    );
  });

  it('never fades a preview in, even with gentle start on', async () => {
    const backend = fakeBackend();
    renderSettings();
    const gentle = screen.getByRole('switch', { name: 'Gentle start' });
    expect(gentle).toHaveAttribute('aria-checked', 'false');
    await userEvent.click(gentle);
    expect(gentle).toHaveAttribute('aria-checked', 'true');
    await userEvent.click(screen.getByRole('button', { name: 'Play Uoooo Motivation' }));
    expect(backend.calls('play_sound')).toEqual([{ name: 'uoooo.mp3', volume: 100 }]);
  });
});
