import '@testing-library/jest-dom/vitest';

import { i18n } from '@lingui/core';
import { cleanup } from '@testing-library/react';
import { afterEach, vi } from 'vitest';

import { messages } from '../locales/en/messages.po';

// Components read their texts from the active catalog: the tests read the English one.
i18n.loadAndActivate({ locale: 'en', messages });

// Testing Library settles each user action with a zero-delay timeout, which it advances itself only when it
// sees Jest's fake timers. This lets it do the same under Vitest's, so user events work with fake timers.
Object.assign(globalThis, { jest: { advanceTimersByTime: (ms: number) => vi.advanceTimersByTime(ms) } });

afterEach(() => {
  cleanup();
});
