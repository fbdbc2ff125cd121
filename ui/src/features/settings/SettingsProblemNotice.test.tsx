import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import { activateLocale } from '../../i18n/activate';
import type { SettingsProblem } from '../../lib/settings';
import { SettingsProblemNotice } from './SettingsProblemNotice';

// The back end's reasons are English lines for its console, naming keys of the file: the user reads what the
// setting may hold, in the page's language.
const refusedHours = (kind: 'refused' | 'load-refused'): SettingsProblem => ({
  kind,
  refused: [{ key: 'workingHours', reason: 'workingHours.days[0] has more than 12 ranges' }],
});

describe('SettingsProblemNotice', () => {
  afterEach(async () => {
    await activateLocale('en');
  });

  it.each([
    ['en', 'refused', 'Not kept. Working hours: at most 12 ranges a day, each with a start and an end. The earlier value stays.'],
    ['en', 'load-refused', 'Working hours: at most 12 ranges a day, each with a start and an end. Hoonk uses its default instead.'],
    ['de', 'refused', 'Arbeitszeiten: höchstens 12 Zeiträume pro Tag, jeder mit Beginn und Ende.'],
    ['ru', 'refused', 'не больше 12 интервалов в день'],
    ['ja', 'load-refused', '1 日最大 12 個の時間帯'],
  ] as const)('in %s (%s) says what working hours may hold, never the key', async (language, kind, text) => {
    await activateLocale(language);
    render(<SettingsProblemNotice problem={refusedHours(kind)} />);
    expect(screen.getByRole('alert')).toHaveTextContent(text);
    expect(screen.getByRole('alert')).not.toHaveTextContent(/workingHours|ranges$/);
  });
});
