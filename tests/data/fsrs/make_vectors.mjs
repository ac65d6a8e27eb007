// Writes vectors.txt: random review histories scheduled by ts-fsrs (the version pinned in
// package.json), long-term only and without fuzz, so that the scheduler's unit test can
// compare against them without a network.  Run: npm ci && node make_vectors.mjs
import { writeFileSync } from 'node:fs';
import { createEmptyCard, fsrs } from 'ts-fsrs';

const HISTORIES = 1000;
const MAX_REVIEWS = 30;

// mulberry32: a fixed seed gives the same file every time.
let seed = 20270102;
function random() {
  seed = (seed + 0x6d2b79f5) | 0;
  let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const between = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));

// Gaps of a few days mostly, now and then months or years, so that both short and long
// intervals, early and late answers occur.
function gap() {
  const k = random();
  if (k < 0.5) return between(1, 7);
  if (k < 0.8) return between(1, 40);
  if (k < 0.95) return between(30, 400);
  return between(300, 3000);
}

const scheduler = fsrs({ enable_fuzz: false, enable_short_term: false, request_retention: 0.9 });
const DAY = 24 * 60 * 60 * 1000;
const start = Date.UTC(2020, 0, 1, 12, 0, 0);

const lines = [
  '# history day rating retrievability stability difficulty interval',
  '# day: days since the history began; rating 1 again, 2 hard, 3 good, 4 easy;',
  '# retrievability: predicted recall before the answer (0 for the first answer);',
  '# interval: days until the answer is due again.',
];
for (let h = 0; h < HISTORIES; h++) {
  let card = createEmptyCard(new Date(start));
  let day = 0;
  const reviews = between(1, MAX_REVIEWS);
  for (let i = 0; i < reviews; i++) {
    if (i > 0) day += gap();
    const now = new Date(start + day * DAY);
    const rating = between(1, 4);
    const r = i === 0 ? 0 : scheduler.get_retrievability(card, now, false);
    card = scheduler.next(card, now, rating).card;
    lines.push([h, day, rating, r, card.stability, card.difficulty, card.scheduled_days].join(' '));
  }
}
writeFileSync(new URL('./vectors.txt', import.meta.url), lines.join('\n') + '\n');
