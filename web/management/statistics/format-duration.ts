// A duration in milliseconds as whole days, hours and minutes ("1j 1h 1min", "45min").
// Seconds are never shown; pure, no dependencies.
const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

export function formatDuration(ms: number): string {
  const days = Math.floor(ms / DAY);
  const hours = Math.floor((ms % DAY) / HOUR);
  const minutes = Math.floor((ms % HOUR) / MINUTE);
  const dayPart = days > 0 ? `${days}j ` : '';
  const hourPart = hours > 0 || dayPart !== '' ? `${hours}h ` : '';
  return `${dayPart}${hourPart}${minutes}min`;
}
