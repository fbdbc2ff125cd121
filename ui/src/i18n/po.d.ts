// A catalog file imports as its compiled messages (the Lingui Vite plugin compiles it).
declare module '*.po' {
  import type { Messages } from '@lingui/core';

  export const messages: Messages;
}
