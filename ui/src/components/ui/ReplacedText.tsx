import { Fragment } from 'react';

/**
 * Text that changes while the window is shown (the idle clock, a counter), put in as a new text node at each change
 * instead of the old node edited in place. WebKitGTK starts its display link for a text node whose value changes,
 * and the link then wakes the app's process about 28 times a second for as long as the text keeps changing once a
 * second; for a node that is replaced it does not (measured with bench/page-levers.mjs --set text). What is drawn
 * and what a screen reader reads are the same either way.
 */
export function ReplacedText({ text }: { text: string }) {
  return <Fragment key={text}>{text}</Fragment>;
}
