import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { DEFAULT_SOUNDS, type SoundEntry } from '../../lib/sounds';
import { type Settle, fails, fakeBackend, pending } from '../../test/fakeBackend';
import { SettingsPanel } from './SettingsPanel';

vi.mock('../../lib/invoke');

const ding: SoundEntry = { id: 'k3x9', name: 'ding.wav', file: '/m/ding.wav', isDefault: false, desc: 'Imported sound' };

interface Choices {
  idleThreshold: number;
  isRepeatEnabled: boolean;
  activeSoundId: string;
  sounds: readonly SoundEntry[];
  quietWhileFullScreen: boolean;
  keepHistory: boolean;
}

/** Renders the panel over real state, as the page root holds it, and reports every change. */
function renderSettings(initial: Partial<Choices> = {}) {
  const changes = {
    onBack: vi.fn(),
    threshold: vi.fn<(seconds: number) => void>(),
    repeat: vi.fn<(enabled: boolean) => void>(),
    active: vi.fn<(id: string) => void>(),
  };
  const latest: { sounds: readonly SoundEntry[] } = { sounds: [] };

  function Harness() {
    const [idleThreshold, setIdleThreshold] = useState(initial.idleThreshold ?? 180);
    const [isRepeatEnabled, setIsRepeatEnabled] = useState(initial.isRepeatEnabled ?? true);
    const [activeSoundId, setActiveSoundId] = useState(initial.activeSoundId ?? 'default');
    const [sounds, setSounds] = useState(initial.sounds ?? DEFAULT_SOUNDS);
    const [quiet, setQuiet] = useState(initial.quietWhileFullScreen ?? true);
    const [keepHistory, setKeepHistory] = useState(initial.keepHistory ?? true);
    latest.sounds = sounds;
    return (
      <SettingsPanel
        onBack={changes.onBack}
        idleThreshold={idleThreshold}
        setIdleThreshold={(seconds) => (changes.threshold(seconds), setIdleThreshold(seconds))}
        isRepeatEnabled={isRepeatEnabled}
        setIsRepeatEnabled={(enabled) => (changes.repeat(enabled), setIsRepeatEnabled(enabled))}
        activeSoundId={activeSoundId}
        setActiveSoundId={(id) => (changes.active(id), setActiveSoundId(id))}
        sounds={sounds}
        setSounds={setSounds}
        quietWhileFullScreen={quiet}
        setQuietWhileFullScreen={setQuiet}
        keepHistory={keepHistory}
        setKeepHistory={setKeepHistory}
      />
    );
  }

  render(<Harness />);
  return { changes, latest };
}

const row = (name: string) => screen.getByRole('listitem', { name });
const pressed = (name: string) => screen.getByRole('button', { name }).getAttribute('aria-pressed');

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('threshold', () => {
  it.each([
    { saved: 42, shown: 42 },
    { saved: 180, shown: null },
  ])('shows a saved threshold of $saved in the custom field only when no preset holds it', ({ saved, shown }) => {
    renderSettings({ idleThreshold: saved });
    expect(screen.getByRole('spinbutton', { name: 'Custom seconds' })).toHaveValue(shown);
  });

  it('selects the preset that equals the threshold, and a click chooses another', async () => {
    renderSettings();
    expect(pressed('3m')).toBe('true');
    await userEvent.click(screen.getByRole('button', { name: '10s' }));
    expect(pressed('10s')).toBe('true');
    expect(pressed('3m')).toBe('false');
  });

  it('applies every change of the custom field at once', async () => {
    const { changes } = renderSettings();
    await userEvent.type(screen.getByRole('spinbutton', { name: 'Custom seconds' }), '120');
    expect(changes.threshold.mock.calls).toEqual([[1], [12], [120]]);
  });

  it.each([
    ['30', 30, '30s'],
    ['-5', -5, undefined],
    ['0', 0, undefined],
  ])('a typed %s sets the threshold to %i', async (typed, seconds, preset) => {
    const { changes } = renderSettings();
    await userEvent.type(screen.getByRole('spinbutton', { name: 'Custom seconds' }), typed);
    expect(changes.threshold).toHaveBeenLastCalledWith(seconds);
    const selected = screen.queryAllByRole('button', { pressed: true }).map((button) => button.textContent);
    expect(selected).toEqual(preset ? [preset] : []);
  });

  it('leaves the threshold alone for a value that gives no whole number', async () => {
    const { changes } = renderSettings();
    await userEvent.type(screen.getByRole('spinbutton', { name: 'Custom seconds' }), '.5');
    expect(changes.threshold).not.toHaveBeenCalled();
    expect(pressed('3m')).toBe('true');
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
    expect(backend.calls('play_sound')).toEqual([{ name: 'uoooo.mp3' }, { name: 'hoooonk.mp3' }]);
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
    expect(console.error).toHaveBeenCalledWith('Failed to play sound:', 'sending on a closed channel');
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
    expect(loginSwitch()).toBeEnabled();

    await userEvent.click(loginSwitch());
    await waitFor(() => expect(loginSwitch()).toBeEnabled());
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
  ])('puts the switch back with a message when $command fails', async ({ start, command, message }) => {
    const backend = fakeBackend({ [command]: fails('disk full') });
    backend.state.launchAtLogin = start;
    renderSettings();
    await waitFor(() => expect(loginSwitch()).toBeEnabled());
    await userEvent.click(loginSwitch());
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(loginSwitch()).toHaveAttribute('aria-checked', String(start));
  });

  it('says so when the login entry cannot be read, and shows the switch off', async () => {
    fakeBackend({ 'plugin:autostart|is_enabled': fails('no home folder') });
    renderSettings();
    expect(await screen.findByRole('alert')).toHaveTextContent(/no home folder/);
    expect(loginSwitch()).toHaveAttribute('aria-checked', 'false');
  });

  it.each([
    ['Quiet while full screen', 'quietWhileFullScreen'],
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
