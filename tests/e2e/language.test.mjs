// The real app in the user's language: the locale of its environment decides the tray menu's labels (read
// from the exported dbusmenu, as a tray host reads them), the page's language (navigator.language in the
// real web view) and the forms of its dates and lengths of time (the History view); English under C.UTF-8,
// exactly; console lines English in every locale.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, button, catalogWords, launchApp, startTraySession, stopAll } from './harness.mjs';

const ITEM = 'org.kde.StatusNotifierItem';

// Labels of the exported menu, in order.
async function menuLabels(bus, service) {
  const layout = await bus.call(service, '/MenuBar', 'com.canonical.dbusmenu.GetLayout', '0', '-1', '@as []');
  return [...layout.matchAll(/'label': <'([^']*)'>/g)].map((m) => m[1]);
}

// The page labels the document with the user's tag where it has the catalog, else it shows English.
const pageHas = (catalog) => existsSync(join(ROOT, 'ui/src/locales', catalog, 'messages.po'));

// An hour and a half at the machine, ending five minutes ago: a stretch and its minutes of focus, in local time.
function hourAndAHalf(now) {
  const minute = 60000;
  const start = now - 95 * minute;
  const offset = (t) => -new Date(t).getTimezoneOffset();
  const entries = [{ type: 'stretch', state: 'active', start, end: start + 90 * minute, utcOffset: offset(start) }];
  for (let t = start; t < start + 90 * minute; t += minute) entries.push({ type: 'focus', at: t, seconds: 60, utcOffset: offset(t) });
  return entries;
}

const installed = execFileSync('locale', ['-a'], { encoding: 'utf8' }).split('\n');
const isInstalled = (locale) => installed.includes(locale.replace(/\.UTF-8$/, '.utf8'));

const CASES = [
  {
    env: { LANG: 'C.UTF-8' },
    // English on the 24-hour clock, as the command line writes times.
    tag: 'en-u-hc-h23',
    catalog: 'en',
    clock: '13:30',
    menu: ['Show', 'Pause for 30 minutes', 'Pause for 1 hour', 'Pause until tomorrow', 'Resume', 'Quit'],
    focus: '1\u00a0h 30\u00a0min',
    dateForm: /^[A-Z][a-z]{2} \d{1,2}$/,
  },
  {
    env: { LANG: 'de_DE.UTF-8' },
    tag: 'de-DE',
    catalog: 'de',
    menu: ['Anzeigen', '30 Minuten pausieren', '1 Stunde pausieren', 'Bis morgen pausieren', 'Fortsetzen', 'Beenden'],
    focus: '1 Std., 30 Min.',
    dateForm: /^\d{1,2}\. [A-Z][a-zä]+\.?$/,
  },
  {
    env: { LANG: 'ja_JP.UTF-8' },
    tag: 'ja-JP',
    catalog: 'ja',
    menu: ['表示', '30分間一時停止', '1時間一時停止', '明日まで一時停止', '再開', '終了'],
    focus: '1 時間 30 分',
    dateForm: /^\d{1,2}月\d{1,2}日$/,
  },
  {
    env: { LANG: 'ar_EG.UTF-8' },
    tag: 'ar-EG',
    catalog: 'ar',
    menu: ['إظهار', 'إيقاف مؤقت لمدة 30 دقيقة', 'إيقاف مؤقت لمدة ساعة', 'إيقاف مؤقت حتى الغد', 'استئناف', 'إنهاء'],
    focus: '١ س و٣٠ د',
    dateForm: /^[٠-٩]{1,2} [\u0600-\u06ff]+$/,
  },
  // Not installed here: the tray still reads the catalog the page is shown in (Portuguese counts as pt_BR).
  {
    env: { LANG: 'pt_PT.UTF-8' },
    tag: 'pt-PT',
    catalog: 'pt-BR',
    menu: ['Mostrar', 'Pausar por 30 minutos', 'Pausar por 1 hora', 'Pausar até amanhã', 'Retomar', 'Sair'],
  },
  // LANGUAGE first, as gettext reads it.
  {
    env: { LANG: 'C.UTF-8', LANGUAGE: 'sv:fr' },
    tag: 'fr',
    catalog: 'fr',
    menu: ['Afficher', 'Mettre en pause 30 minutes', 'Mettre en pause 1 heure', 'Mettre en pause jusqu’à demain', 'Reprendre', 'Quitter'],
  },
];

for (const { env, tag, catalog, menu, focus, dateForm, clock } of CASES) {
  const name = Object.entries(env).map(([k, v]) => `${k}=${v}`).join(' ');
  const needs = env.LANG !== 'pt_PT.UTF-8' && env.LANG !== 'C.UTF-8' ? env.LANG : null;
  const what = focus ? "the tray menu, the page's language, the History view's forms" : "the tray menu, the page's language";
  test(`${name}: ${what}, console lines in English`, {
    timeout: 120000,
    skip: needs && !isInstalled(needs) ? `${needs} is not installed (scripts/setup makes it)` : false,
  }, async () => {
    const started = [];
    try {
      const { xvfb, bus, watcher } = await startTraySession(started);
      const app = await launchApp(xvfb, { bus, env });
      started.push(app);
      const service = await watcher.registered(30000);

      assert.deepEqual(await menuLabels(bus, service), menu);

      await app.waitViewable(true, 30000);
      const page = await app.connectInspector(30000);
      assert.equal(await page.evaluate('navigator.language'), tag);
      assert.deepEqual(await page.evaluate('navigator.languages'), [tag]);
      // Intl's default is the tag too (a NumberFormat drops an hour cycle, which concerns only times).
      assert.equal(await page.evaluate('new Intl.DateTimeFormat().resolvedOptions().locale'), tag);
      if (clock) {
        const shown = await page.evaluate(
          "new Intl.DateTimeFormat(undefined, { hour: 'numeric', minute: '2-digit' }).format(new Date(2026, 0, 1, 13, 30))",
        );
        assert.equal(shown, clock);
      }
      const lang = pageHas(catalog) ? tag : 'en';
      assert.equal(await page.evaluate('document.documentElement.lang'), lang);
      assert.equal(await page.evaluate('document.documentElement.dir'), lang.startsWith('ar') ? 'rtl' : 'ltr');

      // What the app says on its console stays English.
      const mark = app.mark();
      await bus.call(service, '/StatusNotifierItem', `${ITEM}.Activate`, '0', '0');
      await app.waitForLine('Hiding window', { stream: 'out', from: mark, timeout: 15000 });
      assert.deepEqual(
        app.lines.slice(mark).filter((l) => l.stream === 'out').map((l) => l.text),
        ['Tray Left Clicked', 'Hiding window'],
      );

      if (focus) {
        // The History view writes today's date and today's focus in the locale's forms.
        const now = Date.now();
        const reply = await page.invoke('record_history', { entries: hourAndAHalf(now) });
        assert.ok(!('rejected' in reply), reply.rejected);
        await bus.call(service, '/StatusNotifierItem', `${ITEM}.Activate`, '0', '0');
        await app.waitViewable(true, 15000);
        const history = catalogWords(env.LANG)('History');
        await app.click(button(new RegExp(`^${history}$`)));
        await app.waitForElement(
          `[...document.querySelectorAll('h1')].find((e) => e.textContent.trim() === ${JSON.stringify(history)})`,
        );
        const today = new Date(now);
        const date = new Intl.DateTimeFormat(tag, { day: 'numeric', month: 'short', timeZone: 'UTC' }).format(
          Date.UTC(today.getFullYear(), today.getMonth(), today.getDate()),
        );
        assert.match(date, dateForm);
        const text = await page.evaluate('document.body.innerText');
        assert.ok(text.includes(focus), `the History view shows ${JSON.stringify(focus)}`);
        assert.ok(text.includes(date), `the History view shows ${JSON.stringify(date)}`);
      }
    } finally {
      await stopAll(started);
    }
  });
}
