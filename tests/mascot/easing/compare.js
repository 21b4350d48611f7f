// Reads the program's reaction frames (JSON on standard input: {kind: [[turn, shift], …]}) and
// compares each turn with bezier-easing at the same key time and control points.
const BezierEasing = require("bezier-easing");
const curves = {
  expanded: { scale: 360, ease: BezierEasing(0.34, 1.56, 0.64, 1) },
  tookAll: { scale: 720, ease: BezierEasing(0.65, 0, 0.35, 1) },
};
let input = "";
process.stdin.on("data", (chunk) => (input += chunk));
process.stdin.on("end", () => {
  const frames = JSON.parse(input);
  let failures = 0;
  for (const [kind, curve] of Object.entries(curves)) {
    const ours = frames[kind];
    if (!ours || ours.length !== 91) {
      console.log(`${kind}: expected 91 frames, got ${ours ? ours.length : 0}`);
      failures++;
      continue;
    }
    for (let k = 0; k <= 90; k++) {
      const t = k / 90;
      const theirs = curve.scale * curve.ease(t);
      const [turn, shift] = ours[k];
      if (Math.abs(turn - theirs) > 1e-3 || shift !== 0) {
        console.log(`${kind} frame ${k} (t = ${t.toFixed(4)}): ours ${turn}, bezier-easing ${theirs}`);
        failures++;
      }
    }
  }
  console.log(failures === 0 ? "all frames agree" : `${failures} frames differ`);
  process.exit(failures === 0 ? 0 : 1);
});
