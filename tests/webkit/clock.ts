// The wall clock as the web view shows it in a given zone, for checks against a real clock.
// WebDriver cannot fix the page's clock, so the tests accept the minutes a step may have spanned.

/** The local minute of `at` in `timeZone`, as a datetime-local field holds it. */
export function localMinute(at: Date, timeZone: string): string {
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat('en-GB', {
      timeZone,
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      hourCycle: 'h23',
    })
      .formatToParts(at)
      .map((p) => [p.type, p.value]),
  );
  return `${parts.year}-${parts.month}-${parts.day}T${parts.hour}:${parts.minute}`;
}

/** The minutes the clock may have shown between `before` and `after`. */
export function minutesBetween(before: Date, after: Date, timeZone: string): string[] {
  const shown = new Set<string>();
  for (let t = before.getTime() - 60_000; t <= after.getTime() + 60_000; t += 30_000)
    shown.add(localMinute(new Date(t), timeZone));
  return [...shown];
}
