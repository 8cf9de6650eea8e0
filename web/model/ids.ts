// Identifiers: a kind prefix, a hyphen and a version-4 UUID from the cryptographic random source.
// Rowers and routes added from the management tabs get a random decimal text instead.

// The two hexadecimal digits of each byte value, so an identifier costs one lookup a byte: the demo year makes
// some 7,500 of them while its busy look waits, and a conversion and padding per byte took ten times longer.
const hexOfByte = Array.from({ length: 256 }, (_, value) => value.toString(16).padStart(2, '0'));

function uuidV4(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  let text = '';
  for (let at = 0; at < 16; at++) {
    if (at === 4 || at === 6 || at === 8 || at === 10) text += '-';
    text += hexOfByte[bytes[at]];
  }
  return text;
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
