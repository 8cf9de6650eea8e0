// One rower's figures: sessions, time on the water, most used boats and most frequent partners.
export function RowerStatistics(_props: { rowerId: string }) {
  return null;
}
