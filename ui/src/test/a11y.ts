import { expect } from 'vitest';

/**
 * Text drawn in capitals by CSS must never be what a screen reader reads (it spells short capitalised words out):
 * each such element is hidden from it, or sits in a button named apart from it.
 */
export function expectNoCapitalsInNames(container: HTMLElement) {
  for (const element of container.querySelectorAll('.uppercase')) {
    expect(element.closest('[aria-hidden="true"], button[aria-label]'), element.outerHTML).not.toBeNull();
  }
}
