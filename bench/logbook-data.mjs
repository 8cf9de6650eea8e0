// Generated logbook for the logbook benchmarks: a year is 6,823 sessions, as in the demonstration.
// Deterministic (fixed seed), so every run measures the same data.
export const SESSIONS_PER_YEAR = 6823;

function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const pad = (n) => String(n).padStart(2, '0');
const local = (d) =>
  `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;

export function makeClub() {
  const boats = Array.from({ length: 24 }, (_, i) => ({ id: `boat-${i}`, name: `Bateau ${i}` }));
  const rowers = Array.from({ length: 60 }, (_, i) => ({ id: `rower-${i}`, name: `Rameur Élodie ${i}` }));
  const routes = Array.from({ length: 6 }, (_, i) => ({ id: `route-${i}`, name: `Parcours ${i}` }));
  return { boats, rowers, routes };
}

/** `years` years of sessions from 1 January 2024, each with 1 to 9 rowers. */
export function makeSessions(years, club = makeClub()) {
  const rnd = random(42);
  const total = SESSIONS_PER_YEAR * years;
  const days = 365 * years;
  const sessions = [];
  for (let i = 0; i < total; i++) {
    const day = Math.floor((i / total) * days);
    const start = new Date(2024, 0, 1 + day, 7 + Math.floor(rnd() * 10), Math.floor(rnd() * 60));
    const end = new Date(start.getTime() + (30 + Math.floor(rnd() * 120)) * 60_000);
    const crew = 1 + Math.floor(rnd() * 9);
    const rowerIds = [];
    while (rowerIds.length < crew) {
      const id = club.rowers[Math.floor(rnd() * club.rowers.length)].id;
      if (!rowerIds.includes(id)) rowerIds.push(id);
    }
    sessions.push({
      id: `session-${i}`,
      boatId: club.boats[Math.floor(rnd() * club.boats.length)].id,
      startDateTime: start,
      endDateTime: end,
      estimatedEndDateTime: rnd() < 0.5 ? end : null,
      routeId: rnd() < 0.8 ? club.routes[Math.floor(rnd() * club.routes.length)].id : null,
      incidentId: rnd() < 0.02 ? `incident-${i}` : null,
      comment: rnd() < 0.3 ? 'Vent fort, vagues "creuses"' : '',
      rowerIds: rowerIds.join(','),
      start: local(start),
      end: local(end),
    });
  }
  return sessions;
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

export function time(runs, fn) {
  const samples = [];
  let result;
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    result = fn();
    samples.push(performance.now() - t0);
  }
  return { ms: median(samples), result };
}
