import { t } from '@lingui/core/macro';
import { MonitorCog } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import { SectionHeading } from '../../components/ui/SectionHeading';
import { SwitchRow } from '../../components/ui/SwitchRow';
import { invokeCommand } from '../../lib/invoke';
import type { SeenApp } from '../../lib/presence';
import type { IgnoredApp } from '../../lib/settings';
import { IgnoredAppsList } from './IgnoredAppsList';

interface DesktopSectionProps {
  quietWhileFullScreen: boolean;
  setQuietWhileFullScreen: (quiet: boolean) => void;
  quietWhileLocked: boolean;
  setQuietWhileLocked: (quiet: boolean) => void;
  quietDuringCalls: boolean;
  setQuietDuringCalls: (quiet: boolean) => void;
  quietWhileDoNotDisturb: boolean;
  setQuietWhileDoNotDisturb: (quiet: boolean) => void;
  ignoredApps: readonly IgnoredApp[];
  setIgnoredApps: (apps: readonly IgnoredApp[]) => void;
  seenApps: readonly SeenApp[];
  keepHistory: boolean;
  setKeepHistory: (keep: boolean) => void;
}

/**
 * How Hoonk fits into the desktop. Launch at login is not one of the page's settings: it is the login entry
 * itself, read each time the panel opens and changed through the autostart service. A change that fails
 * puts the switch back and says why; one that works is announced.
 */
export function DesktopSection(props: DesktopSectionProps) {
  const { quietWhileFullScreen, setQuietWhileFullScreen, quietWhileLocked, setQuietWhileLocked } = props;
  const { quietDuringCalls, setQuietDuringCalls, quietWhileDoNotDisturb, setQuietWhileDoNotDisturb } = props;
  const { keepHistory, setKeepHistory } = props;
  // Null until the login entry has been read.
  const [launchAtLogin, setLaunchAtLogin] = useState<boolean | null>(null);
  const [isChanging, setIsChanging] = useState(false);
  const [loginError, setLoginError] = useState<string | null>(null);
  const [announcement, setAnnouncement] = useState('');
  // Set at once on a click, before React renders the busy switch: a second click of a double click finds it.
  const isChangingNow = useRef(false);

  useEffect(() => {
    let live = true;
    void (async () => {
      try {
        const enabled = await invokeCommand<boolean>('plugin:autostart|is_enabled');
        if (live) setLaunchAtLogin(enabled === true);
      } catch (error) {
        if (!live) return;
        console.error('Failed to read launch at login:', error);
        setLaunchAtLogin(false);
        const reason = String(error);
        setLoginError(t`Could not read whether Hoonk launches at login: ${reason}`);
      }
    })();
    return () => {
      live = false;
    };
  }, []);

  async function toggleLaunchAtLogin() {
    if (isChangingNow.current) return;
    isChangingNow.current = true;
    const wanted = !launchAtLogin;
    setLaunchAtLogin(wanted);
    setLoginError(null);
    setAnnouncement('');
    setIsChanging(true);
    try {
      await invokeCommand(wanted ? 'plugin:autostart|enable' : 'plugin:autostart|disable');
      setAnnouncement(wanted ? t`Launch at login is on` : t`Launch at login is off`);
    } catch (error) {
      console.error('Failed to change launch at login:', error);
      setLaunchAtLogin(!wanted);
      const reason = String(error);
      setLoginError(wanted ? t`Could not turn launch at login on: ${reason}` : t`Could not turn launch at login off: ${reason}`);
    } finally {
      isChangingNow.current = false;
      setIsChanging(false);
    }
  }

  return (
    <section className="flex flex-col gap-6">
      <SectionHeading icon={<MonitorCog size={18} />} title={t`Desktop`} subtitle={t`How Hoonk fits into your day`} />
      <div className="flex flex-col gap-3">
        <SwitchRow
          label={t`Launch at login`}
          description={t`Start quietly in the tray when you log in`}
          on={launchAtLogin === true}
          disabled={launchAtLogin === null}
          busy={isChanging}
          onToggle={() => void toggleLaunchAtLogin()}
        />
        <p role="status" className="sr-only">
          {announcement}
        </p>
        {loginError && (
          <p role="alert" className="px-1 text-[11px] font-medium text-red-400">
            {loginError}
          </p>
        )}
        <SwitchRow
          label={t`Quiet while full screen`}
          description={t`No alarm while a full-screen window or a video keeps the screen awake`}
          on={quietWhileFullScreen}
          onToggle={() => setQuietWhileFullScreen(!quietWhileFullScreen)}
        />
        <SwitchRow
          label={t`Quiet while the screen is locked`}
          description={t`No alarm while the session is locked; the idle time counts again from the unlock`}
          on={quietWhileLocked}
          onToggle={() => setQuietWhileLocked(!quietWhileLocked)}
        />
        <SwitchRow
          label={t`Quiet during calls`}
          description={t`No alarm while an application records from a microphone`}
          on={quietDuringCalls}
          onToggle={() => setQuietDuringCalls(!quietDuringCalls)}
        />
        <SwitchRow
          label={t`Quiet while Do Not Disturb is on`}
          description={t`No alarm while the desktop holds back notifications`}
          on={quietWhileDoNotDisturb}
          onToggle={() => setQuietWhileDoNotDisturb(!quietWhileDoNotDisturb)}
        />
        <IgnoredAppsList ignoredApps={props.ignoredApps} setIgnoredApps={props.setIgnoredApps} seen={props.seenApps} />
        <SwitchRow
          label={t`Keep a history`}
          description={t`Remember focus time, nags and time away day by day, on this computer only`}
          on={keepHistory}
          onToggle={() => setKeepHistory(!keepHistory)}
        />
      </div>
    </section>
  );
}
