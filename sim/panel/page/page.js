// The page keeps no state of the device's: it shows what /updates brings. The browser reconnects by
// itself, so the page outlives a reset and a restart of the simulator alike.
"use strict";

const $ = (id) => document.getElementById(id);
const all = (selector) => [...document.querySelectorAll(selector)];

// Requests go one after another: a release must not overtake its press.
let lastPost = Promise.resolve();
let postsUnderWay = 0;

// An update from before a change may still arrive this much later.
const UPDATE_LAG_MS = 200;

function post(path, body) {
  ++postsUnderWay;
  lastPost = lastPost
    .then(() => fetch(path, { method: "POST", body: body && JSON.stringify(body) }))
    .catch(() => {})
    .then(() => setTimeout(() => --postsUnderWay, UPDATE_LAG_MS));
}

const setBoard = (members) => post("/board", members);

// The displays.

const LED_PITCH = 16;
const MATRIX_MARGIN = 2; // in LEDs

function scratch(width, height) {
  return Object.assign(document.createElement("canvas"), { width, height }).getContext("2d");
}

/** Fills a canvas from base64 bytes: one for each pixel, or three. */
function putPixels(context, base64) {
  const bytes = atob(base64);
  const image = context.createImageData(context.canvas.width, context.canvas.height);
  const grey = bytes.length === image.width * image.height;
  for (let pixel = 0; pixel < image.width * image.height; ++pixel) {
    for (let colour = 0; colour < 3; ++colour) {
      image.data[4 * pixel + colour] = bytes.charCodeAt(grey ? pixel : 3 * pixel + colour);
    }
    image.data[4 * pixel + 3] = 255;
  }
  context.putImageData(image, 0, 0);
}

/** The black sheet before the LEDs, with a round hole for each. */
function makeMask(leds) {
  const hole = scratch(LED_PITCH, LED_PITCH);
  const middle = LED_PITCH / 2;
  hole.fillStyle = hole.createRadialGradient(middle, middle, 0, middle, middle, middle);
  hole.fillStyle.addColorStop(0.6, "#0000");
  hole.fillStyle.addColorStop(0.86, "#000");
  hole.fillRect(0, 0, LED_PITCH, LED_PITCH);

  const sheet = scratch(leds.width * LED_PITCH, leds.height * LED_PITCH);
  sheet.fillStyle = sheet.createPattern(hole.canvas, "repeat");
  sheet.fillRect(0, 0, sheet.canvas.width, sheet.canvas.height);
  return sheet.canvas;
}

const leds = scratch(72, 16);
const mask = makeMask(leds.canvas);
const matrix = $("front").getContext("2d", { alpha: false });
const desk = $("spill").getContext("2d");

// Glows are blurred while small, which costs next to nothing, and then stretched.
const BLOOM_SCALE = 1 / 8;
const bloom = scratch(matrix.canvas.width * BLOOM_SCALE, matrix.canvas.height * BLOOM_SCALE);
bloom.filter = "blur(1.8px)";
desk.filter = "blur(5px)";

function drawFront(base64) {
  const { width, height } = matrix.canvas;
  const margin = MATRIX_MARGIN * LED_PITCH;
  const area = [margin, margin, mask.width, mask.height];

  putPixels(leds, base64);
  bloom.clearRect(0, 0, width, height);
  bloom.drawImage(leds.canvas, ...area.map((length) => length * BLOOM_SCALE));
  desk.clearRect(0, 0, width, height);
  desk.drawImage(leds.canvas, 12, 14, desk.canvas.width - 24, 14);

  // An LED that is off can still be seen.
  leds.globalCompositeOperation = "lighten";
  leds.fillStyle = "#131316";
  leds.fillRect(0, 0, width, height);

  matrix.save();
  matrix.clearRect(0, 0, width, height);
  matrix.imageSmoothingEnabled = false;
  matrix.drawImage(leds.canvas, ...area);
  matrix.drawImage(mask, margin, margin);
  matrix.imageSmoothingEnabled = true;
  matrix.globalCompositeOperation = "lighter";
  matrix.globalAlpha = 0.38;
  matrix.drawImage(bloom.canvas, 0, 0, width, height);
  matrix.restore();
}

function drawBack(base64) {
  putPixels($("back").getContext("2d"), base64);
}

// The buttons, the encoder and the mode switch.

const DEGREES_PER_STEP = 18;
const WHEEL_PER_STEP = 50;
const BUTTON_KEYS = { Enter: "ok", Escape: "back", Backspace: "back", " ": "start" };
const TURN_KEYS = { ArrowRight: 1, ArrowUp: 1, ArrowLeft: -1, ArrowDown: -1 };

const buttons = Object.fromEntries(all("[data-button]").map((key) => [key.dataset.button, key]));
const positions = all("[name=switch]");
let dialAngle = 0;

function setButton(name, down) {
  if (buttons[name].classList.contains("down") === down) return;
  buttons[name].classList.toggle("down", down);
  post(`/${down ? "hold" : "release"}?button=${name}`);
}

function releaseButtons() {
  for (const name in buttons) setButton(name, false);
}

function turn(steps) {
  if (steps === 0) return;
  dialAngle += steps * DEGREES_PER_STEP;
  $("knurl").style.rotate = `${dialAngle}deg`;
  post(`/turn?steps=${steps}`);
}

function showSwitch(name) {
  const index = positions.findIndex((position) => position.value === name);
  positions[index].checked = true;
  $("slider").style.setProperty("--position", index);
}

function moveSwitch(name) {
  showSwitch(name);
  setBoard({ switch: name });
}

function onKey(event) {
  const down = event.type === "keydown";
  if (down && (event.ctrlKey || event.altKey || event.metaKey)) return;
  // Whatever was reached with Tab keeps its usual keys.
  if (down && event.target.matches("input, .bench *")) return;

  const activates = event.key === "Enter" || event.key === " ";
  const button = (activates && event.target.dataset.button) || BUTTON_KEYS[event.key];
  if (button) setButton(button, down);
  else if (down && event.key in TURN_KEYS) turn(TURN_KEYS[event.key]);
  else if (down && positions[event.key - 1]) moveSwitch(positions[event.key - 1].value);
  else return;
  if (down) event.preventDefault();
}

function wireDial() {
  const dial = $("dial");
  const angleOf = ({ clientX, clientY }) => {
    const { x, y, width, height } = dial.getBoundingClientRect();
    return (Math.atan2(clientY - y - height / 2, clientX - x - width / 2) * 180) / Math.PI;
  };
  let detent = 0;
  dial.onpointerdown = (event) => {
    dial.setPointerCapture(event.pointerId);
    detent = angleOf(event);
  };
  dial.onpointermove = (event) => {
    if (!dial.hasPointerCapture(event.pointerId)) return;
    const moved = ((angleOf(event) - detent + 540) % 360) - 180;
    const steps = Math.trunc(moved / DEGREES_PER_STEP);
    detent = ((detent + steps * DEGREES_PER_STEP + 540) % 360) - 180;
    turn(steps);
  };

  let scrolled = 0;
  dial.parentElement.onwheel = (event) => {
    event.preventDefault();
    scrolled -= event.deltaY;
    if (Math.abs(scrolled) < WHEEL_PER_STEP) return;
    turn(Math.sign(scrolled));
    scrolled = 0;
  };
}

function wireControls() {
  for (const [name, key] of Object.entries(buttons)) {
    key.onpointerdown = (event) => {
      if (event.button !== 0) return;
      key.setPointerCapture(event.pointerId);
      setButton(name, true);
    };
    key.onpointerup = key.onpointercancel = () => setButton(name, false);
    key.oncontextmenu = (event) => event.preventDefault();
  }
  for (const position of positions) position.onchange = () => moveSwitch(position.value);
  wireDial();

  addEventListener("keydown", onKey);
  addEventListener("keyup", onKey);
  addEventListener("blur", releaseButtons);
  addEventListener("pagehide", () => {
    for (const key of all(".down")) navigator.sendBeacon(`/release?button=${key.dataset.button}`);
  });
  // After the mouse, the keyboard belongs to the device again.
  addEventListener("pointerup", () => setTimeout(() => document.activeElement.blur()));
}

// Sound. A browser lets it begin only after a click or a key.

const SOUND_LEAD_S = 0.15;
const WAV_HEADER_SIZE = 44;
const WAV_RATE_OFFSET = 24;

let audio = null;
let samplesHeard = null;
let soundEndsAt = 0;
let fetchingSound = false;

function followSound(samplesPlayed) {
  if (fetchingSound) return;
  if (!audio || !$("sound").checked || samplesHeard === null) {
    samplesHeard = samplesPlayed;
  } else if (samplesPlayed > samplesHeard) {
    fetchingSound = true;
    playNewSound(samplesPlayed)
      .catch(() => {})
      .then(() => (fetchingSound = false));
  }
}

async function playNewSound(samplesPlayed) {
  const wav = await (await fetch(`/audio.wav?since=${samplesHeard}`)).arrayBuffer();
  const samples = Float32Array.from(new Int16Array(wav, WAV_HEADER_SIZE), (s) => s / 32768);
  samplesHeard = Math.max(samplesPlayed, samplesHeard + samples.length);
  if (samples.length === 0) return;

  const sampleRate = new DataView(wav).getUint32(WAV_RATE_OFFSET, true);
  const buffer = new AudioBuffer({ length: samples.length, sampleRate });
  buffer.copyToChannel(samples, 0);
  const source = new AudioBufferSourceNode(audio, { buffer });
  source.connect(audio.destination);
  if (soundEndsAt < audio.currentTime) soundEndsAt = audio.currentTime + SOUND_LEAD_S;
  source.start(soundEndsAt);
  soundEndsAt += buffer.duration;
}

// The board.

let paused = false;

function setText(id, text) {
  if ($(id).textContent !== text) $(id).textContent = text;
}

function showState(state, text) {
  $("status").dataset.state = state;
  setText("state", text);
}

function showStatus(board) {
  if (!board.powered) showState("off", "No power");
  else if (board.halted) showState("off", "Halted");
  else if (board.paused) showState("paused", "Paused");
  else showState("running", "Running");

  const seconds = Math.floor(board.time_ms / 1000);
  const clock = [seconds / 3600, (seconds / 60) % 60, seconds % 60]
    .map((part) => String(Math.floor(part)).padStart(2, "0"))
    .join(":");
  const resets = board.resets ? ` · ${board.resets} reset${board.resets > 1 ? "s" : ""}` : "";
  setText("uptime", clock + resets);

  // The hue at full strength, and how much of it there is as an eye sees it.
  const lights = board.status_lights ?? [0, 0, 0];
  const level = Math.max(...lights);
  const style = $("lights").style;
  style.setProperty("--lights", lights.map((part) => (part * 255) / (level || 1)).join(" "));
  style.setProperty("--lights-level", Math.sqrt(level / 255));
  $("speaker").classList.toggle("on", board.amplifier_on);
  $("port").classList.toggle("on", board.usb);
}

function showReadings(board) {
  const volts = (mv, digits) => `${(mv / 1000).toFixed(digits)} V`;
  const charging = board.battery_ma > 0 ? "charging · " : "";
  setText("usb-text", board.usb ? volts(board.usb_mv, 0) : "unplugged");
  setText("battery-text", board.battery_mv ? charging + volts(board.battery_mv, 2) : "taken out");
  setText("lux-text", `${Math.round(board.lux)} lux`);
  setText("sound-text", !$("sound").checked ? "muted" : audio ? "" : "after a click");
  setText("pause", board.paused ? "Resume" : "Pause");
  paused = board.paused;
}

function showSettings(board) {
  showSwitch(board.switch);
  $("usb").checked = board.usb;
  $("fitted").checked = board.battery_mv > 0;
  $("battery").disabled = board.battery_mv === 0;
  if (board.battery_mv > 0) $("battery").value = board.battery_mv;
  if (!$("lux").matches(":active, :focus")) $("lux").value = Math.log10(Math.max(board.lux, 1));
}

function wireBench() {
  const setBattery = () =>
    setBoard({ battery_mv: $("fitted").checked ? $("battery").valueAsNumber : 0 });
  $("usb").onchange = () => setBoard({ usb: $("usb").checked });
  $("fitted").onchange = $("battery").oninput = setBattery;
  $("lux").oninput = () => setBoard({ lux: Math.round(10 ** $("lux").valueAsNumber) });
  $("pause").onclick = () => setBoard({ paused: !paused });
  for (const action of all("[data-request]")) action.onclick = () => post(action.dataset.request);
  for (const gesture of ["pointerup", "keydown"]) {
    addEventListener(gesture, () => (audio ??= new AudioContext()).resume());
  }
}

// Of the updates between two frames of the browser, only the newest of each kind is shown.
let unshown = null;

function show() {
  const { board, front, back } = unshown;
  unshown = null;
  if (front) drawFront(front);
  if (back) drawBack(back);
  if (!board) return showState("away", "Waiting for the simulator");
  showStatus(board);
  showReadings(board);
  if (postsUnderWay === 0) showSettings(board);
}

function onUpdate(update) {
  if (!unshown) requestAnimationFrame(show);
  unshown = { ...unshown, ...update };
  if (update.board) followSound(update.board.audio_samples);
  else samplesHeard = null;
}

wireControls();
wireBench();
const updates = new EventSource("/updates");
updates.onmessage = (event) => onUpdate(JSON.parse(event.data));
updates.onerror = () => onUpdate({ board: null });
