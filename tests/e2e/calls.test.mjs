// A call is not an absence: while an application records from a microphone (parec on a real sound server's
// source), no alarm comes, and idle time counts from the call's end. A screen recorder (a null sink's monitor)
// and a level meter (a peak-detect stream) are no calls. With "Quiet during calls" off the alarm sounds into the
// call. A sound server that dies and comes back is followed without a freeze. The call table runs against both
// servers a desktop runs: PulseAudio, and PipeWire with its pulse server, which reports streams otherwise.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchWatching, startPipeWire, startPulse, stopAll, sleep, waitFor } from './harness.mjs';

const CALL = 'an application records from a microphone (sound server)';
const ENDS = 'Present without input no more; idle time counts from now';
const ALARM = 'Audio starting... 🔈';

const started = [];
after(() => stopAll(started));

const SERVERS = [
  ['PulseAudio', startPulse],
  ['PipeWire', startPipeWire],
];

async function launch(startServer, settings = {}) {
  const pulse = await startServer();
  started.push(pulse);
  const app = await launchWatching(started, { settings: { isRepeatEnabled: false, ...settings }, env: pulse.env });
  // Every presence message the page hears, from now on.
  await app.inspector.evaluate(`(window.__presence = [],
    window.addEventListener('hoonk:backend', (e) => { if (e.detail?.name === 'presence') window.__presence.push(e.detail.payload); }), true)`);
  return { app, pulse };
}

const alarmsSince = (app, mark) => app.lines.slice(mark).filter((l) => l.stream === 'out' && l.text === ALARM);
const firstAlarmSince = (app, mark, what) =>
  waitFor(() => alarmsSince(app, mark)[0], { timeout: 25000, interval: 200, what });
const presence = async (app) => (await app.inspector.invoke('get_presence')).value;
const heard = (app) => app.inspector.evaluate('JSON.stringify(window.__presence)');

test('the start-up line names the sound server watch', { timeout: 60000 }, async () => {
  const { app } = await launch(startPulse);
  const line = await app.waitForLine(/^Idle time source:/, { stream: 'out', timeout: 15000 });
  assert.ok(line.text.includes(CALL), line.text);
});

for (const [server, startServer] of SERVERS) {
  test(`${server}: no alarm during a call; a threshold after it ends the alarm comes; a screen recorder and a level meter change nothing`, { timeout: 150000 }, async () => {
    const { app, pulse } = await launch(startServer);
    const mark = app.mark();
    const lastInput = await app.touch();
    const call = pulse.record(pulse.mic, 'Zoom');
    started.push(call);
    await app.waitForLine(`Present without input: ${CALL}`, { from: mark, timeout: 15000 });
    const during = await presence(app);
    assert.deepEqual(during.reasons, [{ kind: 'call', appId: during.reasons[0].appId, appName: 'Zoom' }]);
    assert.equal(during.quiet, true);
    assert.ok(during.seen.some((a) => a.name === 'Zoom'), JSON.stringify(during.seen));

    await sleep(Math.max(0, lastInput + 20000 - Date.now()));
    assert.equal(alarmsSince(app, mark).length, 0, 'no alarm over 20 s of a call at a 10 s threshold');
    assert.equal((await app.inspector.invoke('get_idle_time')).value, 0, 'idle time reads 0 during the call');

    const endMark = app.mark();
    const ended = Date.now();
    await call.stop();
    await app.waitForLine(ENDS, { from: endMark, timeout: 10000 });
    assert.equal((await presence(app)).quiet, false);
    const messages = JSON.parse(await heard(app));
    console.log(JSON.stringify(messages));
    assert.deepEqual(messages.map((m) => m.quiet), [true, false], 'one message at the start, one at the end');
    const alarm = await firstAlarmSince(app, endMark, 'the alarm after the call');
    const after = (alarm.at - ended) / 1000;
    console.log(`alarm ${after.toFixed(2)} s after the call ended`);
    assert.ok(after >= 9 && after <= 13, `alarm at ${after} s after the call`);

    // Back at the keyboard, then a screen recorder and a level meter: the alarm comes on time all the same.
    const meterMark = app.mark();
    await app.touch();
    const recorder = pulse.record(pulse.monitor, 'Screen Recorder');
    started.push(recorder);
    const meter = pulse.levelMeter(pulse.mic);
    started.push(meter);
    await meter.waitForLine(/^recording$/);
    const lastTouch = await app.touch();
    const second = await firstAlarmSince(app, meterMark + 1, 'the alarm beside a recorder and a meter');
    const at = (second.at - lastTouch) / 1000;
    console.log(`alarm ${at.toFixed(2)} s after the last input, a screen recorder and a level meter open`);
    assert.ok(at >= 9 && at <= 13, `alarm at ${at} s`);
    assert.ok(!app.lines.slice(meterMark).some((l) => l.text === `Present without input: ${CALL}`));
    await recorder.stop();
    await meter.stop();
  });

  test(`${server}: a sound server that dies mid-call and comes back: one line, no freeze, the call is seen again`, { timeout: 120000 }, async () => {
    const { app, pulse } = await launch(startServer);
    let call = pulse.record(pulse.mic, 'Zoom');
    started.push(call);
    await app.waitForLine(`Present without input: ${CALL}`, { timeout: 15000 });

    const mark = app.mark();
    await pulse.stop();
    await app.waitForLine(ENDS, { from: mark, timeout: 10000 });
    const lost = await app.waitForLine(/^Sound server: /, { stream: 'err', from: mark, timeout: 10000 });
    console.log(lost.text);
    // The page keeps answering while the server is gone.
    const t0 = Date.now();
    await app.inspector.invoke('get_idle_time');
    assert.ok(Date.now() - t0 < 2000, 'the main loop answers at once');

    await sleep(3000);
    await pulse.start();
    await app.waitForLine('Sound server: connected again', { stream: 'out', from: mark, timeout: 40000 });
    call = pulse.record(pulse.mic, 'Zoom');
    started.push(call);
    await app.waitForLine(`Present without input: ${CALL}`, { from: mark, timeout: 15000 });
    const errs = app.lines.slice(mark).filter((l) => l.stream === 'err' && l.text.startsWith('Sound server:'));
    assert.equal(errs.length, 1, errs.map((l) => l.text).join('\n'));
  });
}

test('with "Quiet during calls" off, the alarm sounds into the call', { timeout: 90000 }, async () => {
  const { app, pulse } = await launch(startPulse, { quietDuringCalls: false });
  const call = pulse.record(pulse.mic, 'Zoom');
  started.push(call);
  const lastInput = await app.touch();
  const mark = app.mark();
  const alarm = await firstAlarmSince(app, mark, 'the alarm during the call');
  const at = (alarm.at - lastInput) / 1000;
  console.log(`alarm ${at.toFixed(2)} s after the last input, in a call, switch off`);
  assert.ok(at >= 9 && at <= 13, `alarm at ${at} s`);
  assert.equal((await presence(app)).quiet, false);
  await call.stop();
});
