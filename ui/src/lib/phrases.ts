/**
 * Where a line of Japanese or Chinese may break. Those languages write no spaces between words, and a browser
 * left to itself breaks between any two characters, inside words ("アラー / ム"); WebKitGTK has no phrase-aware
 * breaking (`word-break: auto-phrase`). So the page's texts in them carry a zero-width space where a line may
 * break, and the style keeps everything else whole (`word-break: keep-all`). The places come from the engine's
 * word segmenter, joined into phrases: a run of kana that follows a word (a particle, an inflection: "を",
 * "ませんでした") stays with it, and nothing breaks before punctuation.
 */

const BREAK = '\u200b';
// A segment a line may start with: a word beginning in kanji or hanzi, katakana, or Latin letters and digits.
const STARTS_PHRASE = /^[\p{Script=Han}\p{Script=Katakana}\p{Script=Latin}\p{N}]/u;

const segmenters = new Map<string, Intl.Segmenter>();

/** Whether the page's texts in this language get phrase breaks. */
export function breaksByPhrase(locale: string): boolean {
  const language = locale.split('-')[0];
  return language === 'ja' || language === 'zh';
}

/** `text` with a zero-width space at each place a line may break between its phrases. */
export function insertPhraseBreaks(text: string, locale: string): string {
  if (typeof Intl.Segmenter !== 'function') return text;
  let segmenter = segmenters.get(locale);
  if (segmenter === undefined) {
    segmenter = new Intl.Segmenter(locale, { granularity: 'word' });
    segmenters.set(locale, segmenter);
  }
  let out = '';
  let previous = '';
  for (const { segment } of segmenter.segment(text)) {
    const afterText = previous !== '' && !/[\s\u200b({「『（【〈《]$/u.test(previous);
    if (afterText && STARTS_PHRASE.test(segment)) out += BREAK;
    out += segment;
    previous = segment;
  }
  return out;
}
