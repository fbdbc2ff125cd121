#!/usr/bin/env bash
# Makes the two built-in sounds in public/music/ from nothing but synthesis: sox draws the waves, lame encodes
# them (MP3, 44.1 kHz, stereo, 128 kbit/s constant bit rate). Run from anywhere; the output is the same on
# every run (sox -R), so the committed files change only when this script does.
#   hoooonk.mp3  about 2.0 s  a two-tone horn honk that sags at the end: the alarm
#   uoooo.mp3    about 2.7 s  a rising, swelling "uoooo" of several voices: the hype sound
# Needs: sox (with libsox-fmt-all for MP3 reading in checks) and lame.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/public/music"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

synth() { sox -R -n -r 44100 -c 1 -b 16 "$@"; }

# The honk: two horn tones a major third apart over a low square buzz, driven hard for a brassy edge; the tail
# bends down like a horn running out of breath.
synth "$work/honk-body.wav" \
  synth 1.55 sawtooth 311 synth 1.55 sawtooth mix 392 synth 1.55 square mix 156 \
  overdrive 14 gain -8 highpass 140 lowpass 2400 tremolo 7 12 fade t 0.03 1.55 0.015 gain -n -3
synth "$work/honk-tail.wav" \
  synth 0.45 sawtooth 311:233 synth 0.45 sawtooth mix 392:294 synth 0.45 square mix 156:117 \
  overdrive 14 gain -8 highpass 140 lowpass 2000 fade t 0.01 0.45 0.3 gain -n -3
sox -R "$work/honk-body.wav" "$work/honk-tail.wav" -c 2 "$work/honk.wav" \
  reverb 18 50 60 gain -n -1

# The hype: three slightly detuned voices gliding up more than an octave, shaped towards an "oo" vowel by
# low-pass filtering and two formant peaks, with a slow swell in and a fade out.
synth "$work/uoooo-voices.wav" \
  synth 2.7 sawtooth 131:349 synth 2.7 sawtooth mix 134:356 synth 2.7 sawtooth mix 128:342 \
  lowpass 1100 lowpass 1100 equalizer 330 1.5q +9 equalizer 780 2q +5 tremolo 4.5 18 \
  fade q 0.45 2.7 0 gain -n -3
sox -R "$work/uoooo-voices.wav" -c 2 "$work/uoooo.wav" \
  reverb -w 35 50 80 fade q 0 2.7 0.5 gain -n -1

encode() { lame --quiet --noreplaygain -m s --cbr -b 128 -q 2 --resample 44.1 "$1" "$2"; }
encode "$work/honk.wav" "$out/hoooonk.mp3"
encode "$work/uoooo.wav" "$out/uoooo.mp3"
ls -l "$out"/hoooonk.mp3 "$out"/uoooo.mp3
