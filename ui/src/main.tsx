import './styles.css';

import { LazyMotion, domAnimation } from 'motion/react';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { AppRoot } from './app/AppRoot';

const container = document.getElementById('root');
if (!container) throw new Error('The page has no #root element');

createRoot(container).render(
  <StrictMode>
    <LazyMotion features={domAnimation} strict>
      <AppRoot />
    </LazyMotion>
  </StrictMode>,
);
