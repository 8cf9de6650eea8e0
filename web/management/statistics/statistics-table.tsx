// A bordered, scrolling table of text records under ordered column titles.
export interface StatisticsTableProps<K extends string> {
  headers: Record<K, string>;
  stats: Array<Record<K, string>>;
}
export function StatisticsTable<K extends string>(_props: StatisticsTableProps<K>) {
  return null;
}
