import { plural, t } from '@lingui/core/macro';
import { Briefcase, Plus, X } from 'lucide-react';
import { useEffect, useRef } from 'react';

import { SectionHeading } from '../../components/ui/SectionHeading';
import { SwitchRow } from '../../components/ui/SwitchRow';
import { pageLocale } from '../../i18n/locale';
import { MAX_RANGES_A_DAY } from '../../lib/settingRules';
import { DEFAULT_WORKING_HOURS, type TimeRange, type WorkingHours } from '../../lib/workingHours';
import { TimeField } from './TimeField';

interface WorkingHoursSectionProps {
  workingHours: WorkingHours;
  setWorkingHours: (hours: WorkingHours) => void;
}

/** Monday first, in the user's language: 2026-03-02 is a Monday. */
function weekdayName(day: number): string {
  return weekdayFormat(pageLocale()).format(Date.UTC(2026, 2, 2 + day));
}

const weekdayFormats = new Map<string | undefined, Intl.DateTimeFormat>();
function weekdayFormat(locale: string | undefined): Intl.DateTimeFormat {
  let format = weekdayFormats.get(locale);
  if (format === undefined) {
    format = new Intl.DateTimeFormat(locale, { weekday: 'long', timeZone: 'UTC' });
    weekdayFormats.set(locale, format);
  }
  return format;
}

/** Ranges per weekday, each with a start and an end field named for the screen reader by day and number. */
export function WorkingHoursSection({ workingHours, setWorkingHours }: WorkingHoursSectionProps) {
  const { enabled, days } = workingHours;
  const setDay = (day: number, ranges: TimeRange[]) =>
    setWorkingHours({ ...workingHours, days: days.map((old, index) => (index === day ? ranges : old)) });
  const section = useRef<HTMLElement>(null);
  // The control to focus once the change has rendered, when the one that had the focus is gone.
  // It waits for the hours the change makes, which come back from the caller, maybe a render later.
  const focusNext = useRef<{ before: WorkingHours; selector: string } | null>(null);
  useEffect(() => {
    const wanted = focusNext.current;
    if (wanted === null || wanted.before === workingHours) return;
    focusNext.current = null;
    section.current?.querySelector<HTMLElement>(wanted.selector)?.focus();
  });
  // A removed range's button goes with it: the focus moves to the range that takes its place (the next, else
  // the one before), or to the day's "Add a range" when it was the last.
  function removeRange(day: number, ranges: TimeRange[], index: number) {
    const neighbour = index + 1 < ranges.length ? index : index - 1;
    focusNext.current = { before: workingHours, selector: neighbour >= 0 ? `[data-remove="${day}-${neighbour}"]` : `[data-add="${day}"]` };
    setDay(day, ranges.filter((_, at) => at !== index));
  }

  return (
    <section ref={section} className="flex flex-col gap-6">
      <SectionHeading icon={<Briefcase size={18} />} title={t`Working hours`} subtitle={t`No alarm outside them`} />
      <div className="flex flex-col gap-3">
        <SwitchRow
          label={t`Keep to working hours`}
          description={t`Outside them no alarm sounds and no time away is recorded`}
          on={enabled}
          onToggle={() => setWorkingHours({ ...(days.length === 7 ? workingHours : DEFAULT_WORKING_HOURS), enabled: !enabled })}
        />
        {enabled && (
          <>
            {days.map((ranges, day) => {
              const dayName = weekdayName(day);
              // A range more would not be kept.
              const isFull = ranges.length >= MAX_RANGES_A_DAY;
              return (
                <fieldset key={day} className="flex min-w-0 flex-col gap-2 rounded-xl border border-zinc-800 px-3 py-2">
                  <legend className="px-1 text-xs font-bold text-zinc-300">{dayName}</legend>
                  {ranges.length === 0 && <p className="text-[11px] text-zinc-500">{t`No working hours`}</p>}
                  {ranges.map((range, index) => {
                    const number = index + 1;
                    const change = (field: keyof TimeRange, value: string) =>
                      setDay(day, ranges.map((old, at) => (at === index ? { ...old, [field]: value } : old)));
                    return (
                      <div key={index} className="flex items-start gap-1">
                        <TimeField label={t`${dayName}, range ${number}, start`} value={range.start} onChange={(value) => change('start', value)} />
                        <span aria-hidden className="py-1 text-xs text-zinc-600">
                          –
                        </span>
                        <TimeField label={t`${dayName}, range ${number}, end`} value={range.end} onChange={(value) => change('end', value)} />
                        <button
                          type="button"
                          aria-label={t`Remove ${dayName}, range ${number}`}
                          data-remove={`${day}-${index}`}
                          className="shrink-0 cursor-pointer rounded p-1 text-zinc-500 hover:bg-white/10 hover:text-zinc-200"
                          onClick={() => removeRange(day, ranges, index)}
                        >
                          <X size={14} aria-hidden />
                        </button>
                      </div>
                    );
                  })}
                  <button
                    type="button"
                    aria-label={t`Add a range on ${dayName}`}
                    data-add={day}
                    // Stays where it is when the day is full, so that focus is not lost; the note says why.
                    aria-disabled={isFull}
                    aria-describedby={isFull ? `full-day-${day}` : undefined}
                    className={`flex items-center gap-1 self-start rounded-lg px-2 py-1 text-[11px] font-semibold text-zinc-400 ${isFull ? 'cursor-default opacity-50' : 'cursor-pointer hover:bg-white/10 hover:text-zinc-200'}`}
                    onClick={() => !isFull && setDay(day, [...ranges, { start: '09:00', end: '17:00' }])}
                  >
                    <Plus size={12} aria-hidden />
                    {t`Add a range`}
                  </button>
                  {isFull && (
                    <p id={`full-day-${day}`} className="text-[11px] text-zinc-500">
                      {plural(MAX_RANGES_A_DAY, { one: 'A day holds at most # range.', other: 'A day holds at most # ranges.' })}
                    </p>
                  )}
                </fieldset>
              );
            })}
            <button
              type="button"
              className="cursor-pointer self-start rounded-lg border border-zinc-700 px-3 py-1.5 text-xs font-semibold text-zinc-200 hover:bg-white/10"
              onClick={() =>
                setWorkingHours({ ...workingHours, days: days.map((ranges, day) => (day >= 1 && day <= 4 ? (days[0] ?? []).map((r) => ({ ...r })) : ranges)) })
              }
            >
              {t`Copy Monday to the other weekdays`}
            </button>
          </>
        )}
      </div>
    </section>
  );
}
