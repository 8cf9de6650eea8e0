// Identifiers: a kind prefix, a hyphen and a version-4 UUID from the cryptographic random source.
// Rowers and routes added from the management tabs get a random decimal text instead.

function uuidV4(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function makeId(prefix: string): string {
  return `${prefix}-${uuidV4()}`;
}

export const makeBoatId = (): string => makeId('boat');
export const makeSessionId = (): string => makeId('session');
export const makeIncidentId = (): string => makeId('incident');
export const makeRowerId = (): string => makeId('rower');
export const makeRouteId = (): string => makeId('route');

/** A number uniform in [0, 1) as its shortest decimal text, such as 0.7304896152357512. */
export function makeDecimalId(random: () => number = Math.random): string {
  return String(random());
}
