/**
 * The page's one road to the back end. The native shell answers `invoke` messages with a promise that
 * resolves with the command's JSON reply or rejects with an Error carrying the command's error text.
 * Callers get that text itself as the rejection, so a console line reads "Failed to play sound: <text>".
 * The other way, the back end sends the page named messages, heard through `listenToBackend`.
 */

export interface InvokeMessage {
  cmd: string;
  args: Record<string, unknown>;
  options?: InvokeOptions;
}

export interface InvokeOptions {
  headers?: Record<string, string>;
}

interface InvokeHandler {
  postMessage(message: InvokeMessage): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { invoke?: InvokeHandler } };
    /**
     * The idle time in whole seconds, answered inside the page's own process where the shell can do that
     * (a failed query reads 0, as with the bridge). The page calls it once a second for as long as the app
     * runs, so it saves a round trip to the back end each time.
     */
    hoonkIdleSeconds?: () => number;
    /** Beside it: the input idle time behind its last answer while presence held that at 0, else -1. */
    hoonkHeldInputIdle?: () => number;
  }
}

export const NO_BRIDGE_ERROR = 'The Hoonk back end is not available: the page runs outside its window';

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : String(error);
}

/**
 * The message as the bridge will carry it: a JSON round trip. WebKit cannot post functions, symbols or cyclic
 * objects, and a call holding one would never settle; such a value is reported here instead of being dropped.
 */
function postable(message: InvokeMessage): InvokeMessage {
  let text: string;
  try {
    text = JSON.stringify(message, (key, value: unknown) => {
      if (typeof value === 'function' || typeof value === 'symbol')
        throw new TypeError(`${key ? `"${key}"` : 'a value'} is a ${typeof value}`);
      return value;
    });
  } catch (error) {
    const cyclic = error instanceof TypeError && /cyclic|circular/i.test(error.message);
    const reason = cyclic ? 'an object holds itself' : errorText(error);
    throw `Cannot send ${message.cmd}: ${reason}; only JSON values can be sent`;
  }
  return JSON.parse(text) as InvokeMessage;
}

/**
 * The idle time in whole seconds read inside the page's own process, as `get_idle_time` replies it; null
 * where the shell cannot do that and only the bridge can tell. Synchronous, for the monitor's once-a-second
 * tick.
 */
export function idleSecondsInPage(): number | null {
  return window.hoonkIdleSeconds ? window.hoonkIdleSeconds() : null;
}

/**
 * The input idle time in whole seconds behind the last in-page reading, while presence (a call, a lock, a film)
 * held that reading at 0; null when nothing held it, or where only the bridge can tell.
 */
export function heldInputIdleInPage(): number | null {
  const held = window.hoonkHeldInputIdle ? window.hoonkHeldInputIdle() : -1;
  return held >= 0 ? held : null;
}

export async function invokeCommand<T>(
  cmd: string,
  args: Record<string, unknown> = {},
  options?: InvokeOptions,
): Promise<T> {
  if (cmd === 'get_idle_time') {
    const inPage = idleSecondsInPage();
    if (inPage !== null) return inPage as T;
  }
  const handler = window.webkit?.messageHandlers?.invoke;
  if (!handler) throw NO_BRIDGE_ERROR;
  const message = postable(options ? { cmd, args, options } : { cmd, args });
  try {
    return (await handler.postMessage(message)) as T;
  } catch (error) {
    throw errorText(error);
  }
}

/**
 * The event the shell raises on the page's window for each message of the back end (the window's
 * deliver_to_page.js, run in this page's top frame only, and only while it is the app's own page).
 */
const BACKEND_EVENT = 'hoonk:backend';

interface BackendMessage {
  name: string;
  payload: unknown;
}

type BackendHandler = (payload: unknown) => void;

const backendHandlers = new Map<string, Set<BackendHandler>>();

function isBackendMessage(detail: unknown): detail is BackendMessage {
  return typeof detail === 'object' && detail !== null && typeof (detail as BackendMessage).name === 'string';
}

function onBackendEvent(event: Event) {
  const detail = (event as CustomEvent<unknown>).detail;
  if (!isBackendMessage(detail)) return;
  // A copy: a handler may stop listening, or start, while the message goes round.
  for (const handler of [...(backendHandlers.get(detail.name) ?? [])]) {
    try {
      handler(detail.payload);
    } catch (error) {
      // One failing handler must not keep the message from the others.
      console.error(`A handler of the back end's "${detail.name}" message failed: ${errorText(error)}`);
    }
  }
}

/**
 * Calls `handler` with the payload of every message named `name` the back end sends from now on, until the
 * returned function is called. A message that comes while nobody listens is lost: the back end does not
 * keep it.
 */
export function listenToBackend(name: string, handler: BackendHandler): () => void {
  if (backendHandlers.size === 0) window.addEventListener(BACKEND_EVENT, onBackendEvent);
  let handlers = backendHandlers.get(name);
  if (!handlers) backendHandlers.set(name, (handlers = new Set()));
  // Each subscription is its own, even for the same function twice.
  const subscription: BackendHandler = (payload) => handler(payload);
  handlers.add(subscription);
  return () => {
    handlers.delete(subscription);
    if (handlers.size === 0 && backendHandlers.get(name) === handlers) backendHandlers.delete(name);
    if (backendHandlers.size === 0) window.removeEventListener(BACKEND_EVENT, onBackendEvent);
  };
}
