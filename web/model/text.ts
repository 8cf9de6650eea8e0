// Small text helpers: dedent of indented templates, typed name lists, blank test, replacing the last occurrence.

/** Tag for indented multi-line templates: every line trimmed, inner runs of blanks collapsed, empty lines dropped. */
export function dedent(strings: TemplateStringsArray | readonly string[], ...values: unknown[]): string {
  let text = '';
  strings.forEach((part, i) => {
    text += part;
    if (i < values.length && values[i] !== undefined && values[i] !== null) text += String(values[i]);
  });
  return text
    .split('\n')
    .map((line) => line.trim().replace(/\s+/g, ' '))
    .filter((line) => line !== '')
    .join('\n');
}

export function isBlank(text: string | null | undefined): boolean {
  return text === undefined || text === null || text.trim() === '';
}

export function replaceLast(text: string, part: string, replacement: string): string {
  const at = text.lastIndexOf(part);
  if (at < 0 || part === '') return text;
  return text.slice(0, at) + replacement + text.slice(at + part.length);
}

/** A typed one-per-line list: each line trimmed at its ends (inner blanks stay as typed), empty lines dropped. */
export function splitNames(text: string | undefined): string[] {
  if (text === undefined) return [];
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');
}
