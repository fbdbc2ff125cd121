import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { MAX_RANGES_A_DAY, SETTING_RULES } from '../../lib/settingRules';
import { DEFAULT_WORKING_HOURS, type WorkingHours } from '../../lib/workingHours';
import { WorkingHoursSection } from './WorkingHoursSection';

const mondayWith = (count: number): WorkingHours => ({
  enabled: true,
  days: DEFAULT_WORKING_HOURS.days.map((ranges, day) =>
    day === 0 ? Array.from({ length: count }, (_, n) => ({ start: `${String(n + 8).padStart(2, '0')}:00`, end: `${String(n + 8).padStart(2, '0')}:30` })) : ranges,
  ),
});

describe('WorkingHoursSection', () => {
  it('adds ranges up to the most a day may hold, and then says so instead', () => {
    const setWorkingHours = vi.fn();
    const { rerender } = render(<WorkingHoursSection workingHours={mondayWith(MAX_RANGES_A_DAY - 1)} setWorkingHours={setWorkingHours} />);
    fireEvent.click(screen.getByLabelText('Add a range on Monday'));
    const added = setWorkingHours.mock.calls[0]![0] as WorkingHours;
    expect(added.days[0]).toHaveLength(MAX_RANGES_A_DAY);
    expect(SETTING_RULES.workingHours.allows(added, { now: 0, soundIds: [] })).toBe(true);

    setWorkingHours.mockClear();
    rerender(<WorkingHoursSection workingHours={added} setWorkingHours={setWorkingHours} />);
    const add = screen.getByLabelText('Add a range on Monday');
    expect(add).toHaveAttribute('aria-disabled', 'true');
    expect(add).toHaveAccessibleDescription('A day holds at most 12 ranges.');
    fireEvent.click(add);
    expect(setWorkingHours).not.toHaveBeenCalled();
    expect(screen.getByLabelText('Add a range on Tuesday')).not.toHaveAttribute('aria-disabled', 'true');
    // Seven days of ranges render slowly in jsdom on a loaded machine.
  }, 20_000);

  it('keeps a range whose start equals its end as the user set it: a whole day', () => {
    const setWorkingHours = vi.fn();
    render(<WorkingHoursSection workingHours={mondayWith(1)} setWorkingHours={setWorkingHours} />);
    const end = screen.getByLabelText('Monday, range 1, end');
    fireEvent.change(end, { target: { value: '08:00' } });
    fireEvent.blur(end);
    const set = setWorkingHours.mock.calls.at(-1)![0] as WorkingHours;
    expect(set.days[0]).toEqual([{ start: '08:00', end: '08:00' }]);
    expect(SETTING_RULES.workingHours.read(set, { now: 0, soundIds: [] })).toEqual(set);
  });
});
