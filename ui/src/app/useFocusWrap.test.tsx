import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { useFocusWrap } from './useFocusWrap';

function View() {
  useFocusWrap();
  return (
    <>
      <h1 tabIndex={-1}>Heading</h1>
      <button type="button">First</button>
      <input aria-label="Middle" />
      <button type="button" disabled>
        Disabled
      </button>
      <div hidden>
        <button type="button">Hidden</button>
      </div>
      <button type="button">Last</button>
    </>
  );
}

describe('useFocusWrap', () => {
  it.each([
    ['Tab on the last stop', 'Last', false, 'First', true],
    ['Shift+Tab on the first stop', 'First', true, 'Last', true],
    ['Tab in the middle', 'Middle', false, 'Middle', false],
    ['Shift+Tab on the last stop', 'Last', true, 'Last', false],
  ])('%s', (_, from, shiftKey, to, isTaken) => {
    render(<View />);
    const start = screen.getByRole(from === 'Middle' ? 'textbox' : 'button', { name: from });
    start.focus();
    const unhandled = fireEvent.keyDown(start, { key: 'Tab', shiftKey });
    expect(unhandled).toBe(!isTaken);
    expect(screen.getByRole(to === 'Middle' ? 'textbox' : 'button', { name: to })).toHaveFocus();
  });

  it('sends Shift+Tab from nothing focused to the last stop', () => {
    render(<View />);
    (document.activeElement as HTMLElement | null)?.blur();
    fireEvent.keyDown(document.body, { key: 'Tab', shiftKey: true });
    expect(screen.getByRole('button', { name: 'Last' })).toHaveFocus();
  });
});
