import { describe, expect, it } from 'vitest';

import { breaksByPhrase, insertPhraseBreaks } from './phrases';

const shown = (text: string) => text.replaceAll('\u200b', '|');

describe('insertPhraseBreaks', () => {
  it.each([
    ['ja', 'アラームを鳴らせませんでした：オーディオ出力を開けませんでした。', 'アラームを|鳴らせませんでした：|オーディオ|出力を|開けませんでした。'],
    ['ja', '既定のサウンドを書き出す', '既定の|サウンドを|書き出す'],
    ['ja', '履歴', '履歴'],
    ['ja', '「Zoom」で通話中', '「Zoom」で|通話|中'],
    ['ja', '{name} は静かにしません', '{name} は|静かにしません'],
    ['zh', '无法播放闹钟：无法打开音频输出。', '无法|播放|闹钟：|无法|打开|音|频|输出。'],
  ])('%s: %s', (locale, text, expected) => {
    expect(shown(insertPhraseBreaks(text, locale))).toBe(expected);
  });

  it('only for Japanese and Chinese', () => {
    expect(['ja', 'ja-JP', 'zh-CN', 'de', 'en', 'ko'].map(breaksByPhrase)).toEqual([true, true, true, false, false, false]);
  });
});
