import { t } from '@lingui/core/macro';
import { Music, Upload } from 'lucide-react';
import { type Dispatch, type SetStateAction, useRef, useState } from 'react';

import { SectionHeading } from '../../components/ui/SectionHeading';
import { SwitchRow } from '../../components/ui/SwitchRow';
import { AUDIO_FILE_DIALOG, openFileDialog } from '../../lib/dialog';
import { invokeCommand } from '../../lib/invoke';
import { BUILT_IN_SOUND_IDS, type SoundEntry, createImportedSound } from '../../lib/sounds';
import { SoundRow } from './SoundRow';
import { VolumeSlider } from './VolumeSlider';

interface SoundGalleryProps {
  activeSoundId: string;
  setActiveSoundId: (id: string) => void;
  sounds: readonly SoundEntry[];
  setSounds: Dispatch<SetStateAction<readonly SoundEntry[]>>;
  volume: number;
  setVolume: (volume: number) => void;
  gentleStart: boolean;
  setGentleStart: (gentle: boolean) => void;
  notifyWithAlarm: boolean;
  setNotifyWithAlarm: (notify: boolean) => void;
}

export function SoundGallery(props: SoundGalleryProps) {
  const { activeSoundId, setActiveSoundId, sounds, setSounds, volume, setVolume, gentleStart, setGentleStart } = props;
  const { notifyWithAlarm, setNotifyWithAlarm } = props;
  // The entry whose preview this panel started last; it stays marked until clicked again or the panel closes.
  const [previewingId, setPreviewingId] = useState<string | null>(null);
  const [previewButtons] = useState(() => new Map<string, HTMLButtonElement>());
  const importButton = useRef<HTMLButtonElement>(null);

  async function togglePreview(sound: SoundEntry) {
    const isStop = previewingId === sound.id;
    try {
      if (isStop) {
        await invokeCommand('stop_sound');
        setPreviewingId(null);
      } else {
        // The new sound replaces whatever plays; no stop is needed first.
        await invokeCommand('play_sound', { name: sound.file, volume });
        setPreviewingId(sound.id);
      }
    } catch (error) {
      console.error(isStop ? 'Failed to stop sound:' : 'Failed to play sound:', error);
    }
  }

  // The row's tools vanish once it is the active one: the focus stays in the row, on its preview button.
  function setActive(sound: SoundEntry) {
    previewButtons.get(sound.id)?.focus();
    setActiveSoundId(sound.id);
  }

  // The focus moves to the row that takes the deleted one's place (the next, else the one before), or to the
  // import button when the list has no other row.
  function deleteSound(sound: SoundEntry) {
    const at = sounds.findIndex((entry) => entry.id === sound.id);
    const neighbour = sounds[at + 1] ?? sounds[at - 1];
    (neighbour ? previewButtons.get(neighbour.id) : importButton.current)?.focus();
    if (sound.id === activeSoundId) setActiveSoundId('default');
    setSounds((list) => list.filter((entry) => entry.id !== sound.id));
  }

  // The sound playing now, a preview or the alarm, follows the slider as it moves.
  function changeVolume(next: number) {
    setVolume(next);
    invokeCommand('set_sound_volume', { volume: next }).catch((error: unknown) => {
      console.error('Failed to change the volume:', error);
    });
  }

  async function importSound() {
    try {
      const selected = await openFileDialog(AUDIO_FILE_DIALOG);
      if (typeof selected !== 'string') return; // cancelled, or a list this page never asks for
      setSounds((list) => [...list, createImportedSound(selected, list.map((entry) => entry.id))]);
    } catch (error) {
      console.error('Upload failed:', error);
    }
  }

  return (
    <section className="flex flex-col gap-6">
      <SectionHeading
        icon={<Music size={18} />}
        title={t`Sounds Gallery`}
        subtitle={t`Choose your motivation or upload custom audio`}
      />
      <div className="flex flex-col gap-3">
        <VolumeSlider volume={volume} setVolume={changeVolume} />
        <SwitchRow
          label={t`Gentle start`}
          description={t`The alarm fades in over 3 seconds`}
          on={gentleStart}
          onToggle={() => setGentleStart(!gentleStart)}
        />
        <SwitchRow
          label={t`Show a notification with the alarm`}
          description={t`For when your sound is off; an alarm that cannot be heard always shows one`}
          on={notifyWithAlarm}
          onToggle={() => setNotifyWithAlarm(!notifyWithAlarm)}
        />
        <ul
          // WebKit reads a list drawn without markers as a plain group unless the role is said.
          role="list"
          aria-label={t`Sounds`}
          className="flex flex-col gap-3"
        >
          {sounds.map((sound) => (
            <SoundRow
              key={sound.id}
              sound={sound}
              isActive={sound.id === activeSoundId}
              isPreviewing={sound.id === previewingId}
              canDelete={!BUILT_IN_SOUND_IDS.includes(sound.id)}
              onTogglePreview={() => void togglePreview(sound)}
              onSetActive={() => setActive(sound)}
              onDelete={() => deleteSound(sound)}
              previewRef={(button) => {
                if (button) previewButtons.set(sound.id, button);
                else previewButtons.delete(sound.id);
              }}
            />
          ))}
        </ul>
        <button
          ref={importButton}
          type="button"
          className="group flex w-full cursor-pointer flex-col items-center gap-2 rounded-[2rem] border-2 border-dashed border-zinc-900 bg-zinc-950/30 py-8 font-sans text-zinc-600 transition hover:border-zinc-800 hover:bg-zinc-900/20 hover:text-zinc-400"
          onClick={() => void importSound()}
        >
          <span className="rounded-2xl border border-zinc-800 bg-zinc-900 p-3 transition motion-safe:group-hover:-translate-y-1">
            <Upload size={20} aria-hidden />
          </span>
          <span className="text-xs font-bold">{t`Drop audio files or click to upload`}</span>
        </button>
      </div>
    </section>
  );
}
