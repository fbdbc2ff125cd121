import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { ViewBoundary } from './ViewBoundary';

/** Throws while `failing.now` holds: a view whose data was wrong for a moment. */
function View({ failing }: { failing: { now: boolean } }) {
  if (failing.now) throw new Error('Invalid time value');
  return <h1>Current Status</h1>;
}

/** The page's own use: one view, and Back goes to the status view, which may be the very view that failed. */
function Page({ failing }: { failing: { now: boolean } }) {
  const [view, setView] = useState('tray');
  return (
    <ViewBoundary key={view} onBack={() => setView('tray')}>
      <View failing={failing} />
    </ViewBoundary>
  );
}

describe('ViewBoundary', () => {
  it('shows the view again with Back, even when the view that failed is the one Back leads to', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const failing = { now: true };
    render(<Page failing={failing} />);
    expect(screen.getByRole('alert')).toHaveTextContent('This view could not be shown.');
    expect(screen.getByRole('alert')).toHaveTextContent('Invalid time value');
    failing.now = false;
    await userEvent.click(screen.getByRole('button', { name: 'Back to the status' }));
    expect(screen.getByRole('heading', { name: 'Current Status' })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });

  it('says so again when the view still fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<Page failing={{ now: true }} />);
    await userEvent.click(screen.getByRole('button', { name: 'Back to the status' }));
    expect(screen.getByRole('alert')).toHaveTextContent('This view could not be shown.');
  });
});
