// Writes fit_vectors.txt: review histories of a simulated learner and the weights that the
// reference optimizer (fsrs-rs through the npm binding pinned in package.json) fits to them,
// with its log loss of those weights and of the defaults, so that the fit's unit test can
// compare against them without a network.  Run: npm ci && node make_fit_vectors.mjs
import { writeFileSync } from 'node:fs';
import { computeParameters, FSRSBinding as FSRS, FSRSBindingItem as FSRSItem, FSRSBindingReview as FSRSReview } from '@open-spaced-repetition/binding';

const CARDS = 1500;

// mulberry32: a fixed seed gives the same file every time.
let seed = 20270102;
function random() {
  seed = (seed + 0x6d2b79f5) | 0;
  let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const normal = () => Math.sqrt(-2 * Math.log(1 - random())) * Math.cos(2 * Math.PI * random());

// A learner whose memory is FSRS's own under known weights, forgetful ones (smaller first
// stabilities, slower growth, a steeper curve than the defaults'), as the reference
// computes it: each answer is recalled with the chance its curve gives. The answers come
// after the stability times a factor between 0.3 and 2.5 (at least a day): learners are
// early and late. The first verdict: again, hard, good or easy; later ones "again" when
// forgotten, else hard, good or easy.
const TRUTH = [0.15, 0.7, 1.4, 5.5, 6.8, 0.9, 3.0, 0.002, 1.35, 0.35, 0.7,
               1.9, 0.07, 0.3, 1.3, 0.55, 1.9, 0.6, 0.12, 0.08, 0.3];
const model = new FSRS(TRUTH);
const decay = TRUTH[20];
const factor = Math.pow(0.9, -1 / decay) - 1;
const recall = (stability, days) => Math.pow(1 + (factor * days) / stability, -decay);
const pick = (next, g) => [null, next.again, next.hard, next.good, next.easy][g].memory;

const histories = [];
for (let c = 0; c < CARDS; ++c) {
  const v0 = random();
  const g0 = v0 < 0.3 ? 1 : v0 < 0.4 ? 2 : v0 < 0.9 ? 3 : 4;
  let state = pick(model.nextStates(null, 0.9, 0), g0);
  const answers = [[Math.floor(random() * 30), g0]];
  const n = 2 + Math.floor(random() * 10);
  for (let k = 0; k < n; ++k) {
    const t = Math.max(1, Math.round(state.stability * (0.3 + 2.2 * random())));
    const recalled = random() < recall(state.stability, t);
    const v = random();
    const g = !recalled ? 1 : v < 0.15 ? 2 : v < 0.9 ? 3 : 4;
    state = pick(model.nextStates(state, 0.9, t), g);
    answers.push([answers[answers.length - 1][0] + t, g]);
  }
  histories.push(answers);
}

// One item for each answer after the first: the history up to it.
const items = [];
for (const a of histories) {
  for (let k = 2; k <= a.length; ++k) {
    const reviews = a.slice(0, k).map(([day, g], i) => new FSRSReview(g, i === 0 ? 0 : day - a[i - 1][0]));
    items.push(new FSRSItem(reviews));
  }
}
const fitted = await computeParameters(items, { enableShortTerm: false });
const lossFitted = new FSRS(fitted).evaluate(items).logLoss;
const lossDefaults = new FSRS().evaluate(items).logLoss;

let out = '# Made by make_fit_vectors.mjs with @open-spaced-repetition/binding 0.5.0 (fsrs-rs).\n';
out += '# weights: the reference optimizer\'s fit; loss: its log loss of those weights and of the\n';
out += '# defaults; then one card a line: day rating, day rating, ...\n';
out += `weights ${fitted.map((w) => +w.toFixed(6)).join(' ')}\n`;
out += `loss ${lossFitted.toFixed(6)} ${lossDefaults.toFixed(6)}\n`;
for (const a of histories) out += `card ${a.map(([d, g]) => `${d} ${g}`).join(' ')}\n`;
writeFileSync(new URL('fit_vectors.txt', import.meta.url), out);
console.log(`${histories.length} cards, ${items.length} reviews; log loss ${lossFitted} fitted, ${lossDefaults} defaults`);
console.log(fitted.join(' '));
