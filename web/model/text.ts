// Small text helpers: dedent of indented templates, blank test, replacing the last occurrence.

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
