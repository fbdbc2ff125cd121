import { useEffect } from 'react';

const TABBABLE = 'button, [href], input, select, textarea, [tabindex]';

/** What Tab stops at, in order: enabled, in the tab order, and drawn. */
export function tabStops(root: ParentNode = document): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(TABBABLE)].filter(
    (element) =>
      element.tabIndex >= 0 &&
      !(element as HTMLButtonElement).disabled &&
      !element.closest('[inert], [hidden]') &&
      (typeof element.checkVisibility !== 'function' || element.checkVisibility({ visibilityProperty: true })),
  );
}

/**
 * Tab from the last stop goes round to the first, and Shift+Tab from the first to the last. The web view is all
 * the window holds: without this, the focus leaves the page after its last control and rests on nothing the user
 * can see, one stop with no ring, before coming back at the top.
 */
export function useFocusWrap() {
  useEffect(() => {
    function onKeyDown(event: KeyboardEvent) {
      if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented) return;
      const stops = tabStops();
      const first = stops[0];
      const last = stops.at(-1);
      if (!first || !last) return;
      const current = document.activeElement;
      const next = event.shiftKey
        ? current === first || current === document.body || current === null
          ? last
          : null
        : current === last
          ? first
          : null;
      if (!next) return;
      event.preventDefault();
      next.focus();
    }
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  }, []);
}
