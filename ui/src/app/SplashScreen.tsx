import { t } from '@lingui/core/macro';
import { Zap } from 'lucide-react';
import { useReducedMotion } from 'motion/react';
import * as motion from 'motion/react-m';

import { riseIn } from '../lib/motion';

const DOT_DELAYS = [0, 0.2, 0.4];

export function SplashScreen() {
  const isMotionReduced = useReducedMotion() ?? false;
  return (
    <div
      role="status"
      aria-label={t`Starting Hoonk`}
      className="flex h-screen w-full flex-col items-center justify-center overflow-hidden bg-linear-to-br/oklab from-orange-500 via-rose-500 to-amber-500 select-none"
    >
      <motion.div
        className="relative"
        animate={{ scale: [1, 1.1, 1], opacity: [0.8, 1, 0.8] }}
        transition={{ duration: 2, repeat: Infinity, ease: 'easeInOut' }}
      >
        <Zap className="size-16 text-white" aria-hidden />
        <div className="absolute -inset-4 rounded-full bg-white/20 blur-xl" />
      </motion.div>
      <motion.h1 className="mt-6 text-3xl font-black tracking-tighter text-white" {...riseIn(10, isMotionReduced)}>
        {t`HOOONK!`}
      </motion.h1>
      <div className="mt-8 flex gap-1" aria-hidden>
        {DOT_DELAYS.map((delay) => (
          <motion.span
            key={delay}
            className="size-2 rounded-full bg-white"
            animate={{ opacity: [0.3, 1, 0.3] }}
            transition={{ duration: 1, repeat: Infinity, delay, ease: 'easeOut' }}
          />
        ))}
      </div>
    </div>
  );
}
