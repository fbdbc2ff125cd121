import { t } from '@lingui/core/macro';
import { Component, type ErrorInfo, type ReactNode } from 'react';

import { Button } from '../components/ui/Button';

interface ViewBoundaryProps {
  children: ReactNode;
  /** Back to the status panel, which needs nothing the failed view read. */
  onBack: () => void;
}

interface ViewBoundaryState {
  error: unknown;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Holds what one view throws while it renders (a reply of an unexpected shape, a part of the page that failed to
 * load) inside that view: the view says so and offers the way back, while the rest of the page, and the monitor
 * that runs outside React, go on. The boundary starts afresh for each view it wraps (give it the view as key)
 * and with its Back button.
 */
export class ViewBoundary extends Component<ViewBoundaryProps, ViewBoundaryState> {
  state: ViewBoundaryState = { error: null };

  static getDerivedStateFromError(error: unknown): ViewBoundaryState {
    return { error: error ?? 'unknown error' };
  }

  // Back starts the boundary afresh: the way back may lead to the very view that failed (the status panel),
  // where a new key would never come.
  private readonly back = () => {
    this.setState({ error: null });
    this.props.onBack();
  };

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('A view failed to show:', errorText(error), info.componentStack ?? '');
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    const reason = errorText(error);
    return (
      <div
        role="alert"
        className="glass-panel flex w-full flex-col items-start gap-4 rounded-[2rem] p-6 text-sm text-zinc-200"
      >
        <p className="font-bold text-red-300">{t`This view could not be shown.`}</p>
        <p className="text-[11px] break-words text-zinc-400">
          {t({
            message: `${reason}. Hoonk keeps watching and keeping the history meanwhile.`,
            comment: 'reason is an error message from the program',
          })}
        </p>
        <Button variant="light" className="w-full" onClick={this.back}>
          {t`Back to the status`}
        </Button>
      </div>
    );
  }
}
