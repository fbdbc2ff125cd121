import { lingui } from '@lingui/vite-plugin';
import babel from '@rolldown/plugin-babel';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: 'ui',
  publicDir: '../public',
  plugins: [
    react(),
    // Lingui's macros (t`…`, plural, msg) become catalog lookups at build time; only files that use them go
    // through Babel. The catalogs (.po) compile on import.
    babel({ plugins: ['@lingui/babel-plugin-lingui-macro'], include: [/\/ui\/src\/.*\.[jt]sx?$/] }),
    lingui(),
    tailwindcss(),
  ],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    sourcemap: false,
    // The page is compiled into the executable: fonts and icons ship as files, never inlined twice.
    assetsInlineLimit: 0,
  },
  server: {
    port: 5173,
    strictPort: true,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/test/setup.ts'],
    clearMocks: true,
    restoreMocks: true,
  },
});
