/**
 * React's scheduler runs its work through `setImmediate` where the engine has one, else through a MessageChannel.
 * In WebKitGTK a MessageChannel message travels through the network process and back: measured on the shown
 * window, one message a second cost about 2,000 context switches a minute across three processes, as much as the
 * rest of the page's once-a-second work together, and the status panel's render posts one (React runs its effects
 * after each commit through the scheduler). A zero timeout stays in the page's own process. Imported first, before
 * React reads what the engine offers.
 */
const scope = globalThis as { setImmediate?: (run: () => void) => unknown };
if (typeof scope.setImmediate !== 'function') {
  scope.setImmediate = (run: () => void) => setTimeout(run, 0);
}
