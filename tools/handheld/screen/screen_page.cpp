// The page a person uses the device with: the screen at its real size, the
// stylus as the mouse or a finger, the keyboard, and the hardware keys.
#include "screen_server.h"

namespace handheld::screen {

// The script keeps one input request out at a time, so events arrive in order. Moves made
// meanwhile overwrite pendingMove: three moves leave just the last. Lifting clears it, so no move
// follows its "up". A batch takes at most 64 lines, which must not exceed kMaxEventsPerRequest.
// point() clamps to the picture because a captured pointer can leave it: x = 250 on a 240 pixel
// wide picture becomes 239, which ParseInputEvents accepts. A 480 pixel wide screen at 192 dpi is
// shown 240 CSS pixels wide. The frame number in the image address makes the browser load each new
// frame.
const char kScreenPage[] = R"PAGE(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Handheld</title>
<style>
body { font: 14px sans-serif; background: #333; color: #eee; margin: 16px; }
#device { display: inline-block; background: #111; padding: 16px; border-radius: 18px; }
#screen { display: block; touch-action: none; cursor: crosshair; background: #000; }
#keys { margin-top: 12px; display: grid; grid-template-columns: repeat(3, 64px); gap: 6px; justify-content: center; }
#keys button, #extra button { height: 32px; }
#extra { margin-top: 8px; text-align: center; }
#status { margin-top: 8px; font-size: 12px; color: #aaa; }
#startmenu { display: inline-block; vertical-align: top; margin-left: 16px; min-width: 180px; }
#startmenu h3 { margin: 12px 0 4px; font-size: 13px; color: #aaa; }
#startmenu button { display: block; width: 100%; margin: 2px 0; text-align: left; }
</style></head>
<body>
<div id="device">
  <img id="screen" alt="the handheld's screen" draggable="false">
  <div id="keys">
    <button id="soft1" data-vk="112">Soft 1</button><button id="up" data-vk="38">&#9650;</button><button id="soft2" data-vk="113">Soft 2</button>
    <button id="left" data-vk="37">&#9664;</button><button id="action" data-vk="13">Action</button><button id="right" data-vk="39">&#9654;</button>
    <button id="escape" data-vk="27">Esc</button><button id="down" data-vk="40">&#9660;</button><button id="rotate">Rotate</button>
  </div>
  <div id="status">connecting</div>
</div>
<div id="startmenu">
  <button id="start">Start</button>
  <div id="startlist" hidden></div>
</div>
<script>
"use strict";
const img = document.getElementById("screen");
const status = document.getElementById("status");
let frame = 0, width = 0, height = 0, dpi = 96, touching = false, pendingMove = null, sending = false;
const queue = [];

function flush() {
  if (sending) return;
  if (pendingMove) { queue.push(pendingMove); pendingMove = null; }
  if (queue.length === 0) return;
  const body = queue.splice(0, 64).join("\n") + "\n";
  sending = true;
  fetch("input", {method: "POST", body: body}).then(r => r.text().then(t => {
    if (!r.ok) status.textContent = "the device refused: " + t;
  })).catch(() => { status.textContent = "the device does not answer"; })
    .finally(() => { sending = false; flush(); });
}
function send(line) { queue.push(line); flush(); }

// The pixel of the picture shown under the finger: the picture's own size
// counts, as the state polled may already tell of a turned screen.
function point(e) {
  const r = img.getBoundingClientRect();
  const w = img.naturalWidth || width, h = img.naturalHeight || height;
  const x = Math.floor((e.clientX - r.left) * w / r.width);
  const y = Math.floor((e.clientY - r.top) * h / r.height);
  return [Math.min(Math.max(x, 0), w - 1), Math.min(Math.max(y, 0), h - 1)];
}
img.addEventListener("pointerdown", e => {
  e.preventDefault(); img.setPointerCapture(e.pointerId); touching = true;
  send("down " + point(e).join(" "));
});
img.addEventListener("pointermove", e => {
  if (!touching) return;
  pendingMove = "move " + point(e).join(" ");  // moves coalesce while a request is out
  flush();
});
function lift(e) {
  if (!touching) return;
  touching = false; pendingMove = null;
  send("up " + point(e).join(" "));
}
img.addEventListener("pointerup", lift);
img.addEventListener("pointercancel", lift);

for (const b of document.querySelectorAll("#keys button[data-vk]"))
  b.addEventListener("click", () => send("key " + b.dataset.vk));
document.getElementById("rotate").addEventListener("click", () => send("rotate"));

// The Start list: what the device holds, by group; a tap starts an entry
// (the device names it by its place in the list).
const startList = document.getElementById("startlist");
function fill(entries) {
  startList.replaceChildren();
  let group = null;
  entries.forEach((entry, index) => {
    if (entry.group !== group) {
      group = entry.group;
      const h = document.createElement("h3");
      h.textContent = group;
      startList.append(h);
    }
    const b = document.createElement("button");
    b.id = "start-" + index;
    b.textContent = entry.label;
    b.addEventListener("click", () => {
      fetch("start/" + index, {method: "POST"}).then(r => {
        status.textContent = r.ok ? "started " + entry.label : "the device did not start " + entry.label;
      });
      startList.hidden = true;
    });
    startList.append(b);
  });
}
document.getElementById("start").addEventListener("click", () => {
  if (!startList.hidden) { startList.hidden = true; return; }
  fetch("start").then(r => r.json()).then(entries => { fill(entries); startList.hidden = false; })
    .catch(() => { status.textContent = "the device does not answer"; });
});

const keys = {Enter: 13, Escape: 27, Backspace: 8, Tab: 9, ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39,
              ArrowDown: 40, Home: 36, End: 35, PageUp: 33, PageDown: 34, Delete: 46, F1: 112, F2: 113};
document.addEventListener("keydown", e => {
  if (e.ctrlKey || e.altKey || e.metaKey) return;
  if (keys[e.key] !== undefined) send("key " + keys[e.key]);
  else if (e.key.length === 1) send("char " + e.key.charCodeAt(0));
  else return;
  e.preventDefault();
});

function show(state) {
  if (state.width !== width || state.height !== height || state.dpi !== dpi) {
    width = state.width; height = state.height; dpi = state.dpi;
    // The screen at its real size: pixels at 96 dots per inch are CSS pixels.
    img.style.width = (width * 96 / dpi) + "px";
    img.style.height = (height * 96 / dpi) + "px";
  }
  if (state.frame !== frame) {
    frame = state.frame;
    img.src = "frame.png?n=" + frame;
  }
  status.textContent = width + "x" + height + " at " + dpi + " dpi, frame " + frame +
      (state.dropped ? ", " + state.dropped + " events dropped" : "");
}
async function watch() {
  for (;;) {
    try {
      const r = await fetch("state?since=" + frame);
      if (!r.ok) { status.textContent = "the device refused: " + r.status; return; }
      show(await r.json());
    } catch (e) {
      status.textContent = "the device does not answer";
      await new Promise(done => setTimeout(done, 1000));
    }
  }
}
watch();
</script>
</body></html>
)PAGE";

}  // namespace handheld::screen
