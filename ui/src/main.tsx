// First: how React schedules its work must be settled before React is loaded.
import './app/reactScheduling';
import './styles.css';

import { LazyMotion, MotionConfig, domAnimation } from 'motion/react';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { AppRoot } from './app/AppRoot';
import { activateLocale } from './i18n/activate';

const container = document.getElementById('root');
if (!container) throw new Error('The page has no #root element');

const root = createRoot(container);

// The user's language is in place before anything renders, so no English text flashes first.
void activateLocale(navigator.language || 'en').then(() =>
  root.render(
    <StrictMode>
      <LazyMotion features={domAnimation} strict>
        {/* With reduced motion asked for, things fade in place instead of moving, turning or growing. */}
        <MotionConfig reducedMotion="user">
          <AppRoot />
        </MotionConfig>
      </LazyMotion>
    </StrictMode>,
  ),
);
