// Messages for the page's bridge, made in the page itself from a seed: every shape the handler may meet
// (not an object, wrong types, huge strings, deep nesting, unknown and near-miss commands, unicode of every
// kind, missing and extra fields, values that cannot be cloned). The same seed makes the same messages.
//
// `runFuzzBatch` is sent to the page as source text (fn.toString()), so it uses nothing from this module.
export function runFuzzBatch(seed, count) {
  // mulberry32: small, fast, and the same in every engine.
  let state = seed >>> 0;
  const rand = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(rand() * n);
  const pick = (list) => list[int(list.length)];
  const chance = (p) => rand() < p;

  const pieces = [
    'a', 'Z', '0', ' ', '/', '\\', '.', '..', '%', '%2e', '%2f', '%00', '"', "'", '<', '>', '&', '|', ':', '?', '#',
    '\u0000', '\u0001', '\u001f', '\u007f', '\u0085', '\u00a0', '\u200b', '\u200d', '\u202e', '\u2028', '\u2029',
    '\ufeff', '\ufffd', '\uffff', 'é', 'ß', 'Ω', 'ж', 'ع', 'א', '中', '日本', '한', '🔈', '🔇', '❌', '🎯', '👩‍👩‍👧',
    '\ud83d', '\ude00', '\udbff\udfff', 'e\u0301', '\u{10ffff}', '${', '{}', '[]', 'null', 'undefined', '\n', '\r', '\t',
  ];
  const text = (max = 24) => {
    let s = '';
    for (let i = int(max); i > 0; i--) s += pick(pieces);
    return s;
  };
  // Up to 64 K characters here; each batch also sends a few larger ones (see `heavy` below).
  const huge = () => pick(['x', 'é', '🔈', '\u0000', 'ab']).repeat(1 << (10 + int(7)));
  const commands = ['show_main_window', 'get_idle_time', 'play_sound', 'stop_sound'];
  const nearMiss = (c) =>
    pick([
      c.toUpperCase(),
      ` ${c}`,
      `${c} `,
      `${c}\u0000`,
      c.slice(0, -1),
      `${c}s`,
      c.replace('_', '-'),
      `plugin:${c}`,
      `${c}|${c}`,
      c.normalize('NFD') + '\u0301',
    ]);
  // Service names: refused ones, malformed ones and unknown ones; never a granted operation, which may open a
  // dialog or touch the desktop.
  const services = [
    'plugin:', 'plugin:|', 'plugin:||', 'plugin:store|get', 'plugin:store|set', 'plugin:process|exit',
    'plugin:process|restart', 'plugin:notification|notify', 'plugin:fs|read_file', 'plugin:dialog', 'plugin:dialog|',
    'plugin:DIALOG|open', 'plugin:dialog|open ', 'plugin:shell|execute', 'plugin:nope|nope', 'PLUGIN:dialog|open',
  ];
  const deep = (depth, leaf) => {
    let v = leaf;
    for (let i = 0; i < depth; i++) v = chance(0.5) ? { a: v } : [v];
    return v;
  };
  const scalar = () =>
    pick([
      () => int(2 ** 31) - 2 ** 30,
      () => rand() * 1e308,
      () => pick([NaN, Infinity, -Infinity, -0, 2 ** 53 + 1, Number.MIN_VALUE]),
      () => text(),
      () => pick([true, false, null, undefined]),
      () => BigInt(int(1e9)) ** 3n,
      () => new Date(int(2 ** 40)),
      () => /re(g)ex/giu,
      () => new Uint8Array(int(16)),
      () => new ArrayBuffer(int(16)),
    ])();
  const value = (depth = 0) => {
    if (depth > 3 || chance(0.5)) return scalar();
    if (chance(0.3)) return Array.from({ length: int(6) }, () => value(depth + 1));
    const o = {};
    for (let i = int(6); i > 0; i--) o[chance(0.7) ? text(6) : pick(['__proto__', 'constructor', 'name', 'cmd', 'args'])] = value(depth + 1);
    return o;
  };
  const command = () =>
    pick([
      () => pick(commands),
      () => pick(commands),
      () => nearMiss(pick(commands)),
      () => pick(services),
      () => text(),
      () => (chance(0.01) ? huge() : text(200)),
      () => scalar(),
      () => value(),
      () => '',
    ])();
  const args = () =>
    pick([
      () => ({}),
      () => undefined,
      () => null,
      () => value(),
      () => ({ name: pick([text(), scalar(), value(), '/', '/dev/zero', '/proc/self/mem', '../../../etc/passwd', 'music/../hoooonk.mp3']) }),
      () => [1, 2, 3],
      () => deep(1 + int(40), scalar()),
      () => Object.fromEntries(Array.from({ length: int(40) }, (_, i) => [`k${i}`, i])),
    ])();
  const message = () =>
    pick([
      () => ({ cmd: command(), args: args() }),
      () => ({ cmd: command(), args: args() }),
      () => ({ cmd: command(), args: args() }),
      () => ({ cmd: command() }),
      () => ({ args: args() }),
      () => ({}),
      () => ({ cmd: command(), args: args(), options: { headers: value() }, extra: value() }),
      () => scalar(),
      () => value(),
      () => deep(int(40), { cmd: 'get_idle_time', args: {} }),
      () => {
        const o = { cmd: command(), args: {} };
        o.args.self = o;
        return o;
      },
      () => new Map([['cmd', 'get_idle_time']]),
      () => uncloneable(),
    ])();
  // Values WebKit cannot copy out of the page. It neither throws nor delivers them: the back end never hears
  // of the call and its promise stays pending for good. They are posted all the same, to show that nothing
  // breaks, and counted apart.
  const UNCLONEABLE = Symbol('uncloneable');
  const uncloneable = () => {
    const v = pick([
      () => ({ cmd: command(), args: { f: () => 1 } }),
      () => Symbol('not cloneable'),
      () => () => 1,
      () => new Proxy({ cmd: 'get_idle_time', args: {} }, {}),
      () => ({ get cmd() { throw new Error('getter'); }, args: {} }),
    ])();
    return { [UNCLONEABLE]: v };
  };

  const handler = window.webkit.messageHandlers.invoke;
  const calls = [];
  let thrownAtPost = 0;
  let leftPending = 0;
  // The costly shapes (tens of milliseconds each), one in every batch, in turn: a command name of up to 1 MB,
  // a sound name of up to 256 K characters, nesting thousands deep in the arguments and around the message,
  // and many keys.
  const heavy = [
    () => ({ cmd: pick(['x', 'é', '🔈', '\u0000']).repeat(1 << (16 + int(5))), args: {} }),
    () => ({ cmd: 'play_sound', args: { name: pick(['a', 'ж', '🔈']).repeat(1 << (14 + int(5))) } }),
    () => ({ cmd: pick(commands), args: deep(1000 + int(10000), scalar()) }),
    () => deep(500 + int(3000), { cmd: 'get_idle_time', args: {} }),
    () => ({ cmd: pick(commands), args: Object.fromEntries(Array.from({ length: 5000 }, (_, i) => [text(3) + i, i])) }),
  ];
  for (let i = 0; i < count; i++) {
    let m = i === 0 ? heavy[seed % heavy.length]() : message();
    const cloneable = !(m && typeof m === 'object' && UNCLONEABLE in m);
    if (!cloneable) m = m[UNCLONEABLE];
    try {
      const call = handler.postMessage(m);
      if (cloneable) calls.push(call);
      else leftPending++;
    } catch {
      thrownAtPost++;
    }
  }
  const settled = Promise.allSettled(calls).then((results) => {
    let fulfilled = 0;
    let rejected = 0;
    let oddRejections = 0;
    for (const r of results) {
      if (r.status === 'fulfilled') fulfilled++;
      else {
        rejected++;
        if (!(r.reason instanceof Error) || typeof r.reason.message !== 'string') oddRejections++;
      }
    }
    return { posted: calls.length, leftPending, thrownAtPost, fulfilled, rejected, oddRejections, settled: true };
  });
  const timeout = new Promise((resolve) =>
    setTimeout(() => resolve({ posted: calls.length, leftPending, thrownAtPost, settled: false }), 60000),
  );
  return Promise.race([settled, timeout]);
}
