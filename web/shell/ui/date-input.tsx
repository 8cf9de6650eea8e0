// The kit's date and date-and-time inputs: the web view's own control, whose typed digits land whole.
// No form state here; the caller binds value and onChange as for any input.
import { useRef, type ComponentProps, type KeyboardEvent } from 'react';

type Part = 'day' | 'month' | 'year' | 'hour' | 'minute';
const widths: Record<Part, number> = { day: 2, month: 2, year: 4, hour: 2, minute: 2 };

/** The parts of a date in the order the web view shows them for its locale, then hours and minutes. */
function partsInLocaleOrder(withTime: boolean): Part[] {
  const order = new Intl.DateTimeFormat(undefined, { day: '2-digit', month: '2-digit', year: 'numeric' })
    .formatToParts(new Date(2024, 0, 31))
    .map((part) => part.type)
    .filter((type): type is 'day' | 'month' | 'year' => type === 'day' || type === 'month' || type === 'year');
  return withTime ? [...order, 'hour', 'minute'] : order;
}

type Fields = Partial<Record<Part, string>>;

function readValue(value: string): Fields {
  const match = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2}))?/.exec(value);
  if (!match) return {};
  const [, year, month, day, hour, minute] = match;
  return { year, month, day, hour, minute };
}

/** The input's value for these fields, '' when one is missing or the date does not exist. */
function writeValue(fields: Fields, withTime: boolean): string {
  const { year, month, day, hour, minute } = fields;
  if (!year || !month || !day || (withTime && (!hour || !minute))) return '';
  const [y, m, d] = [Number(year), Number(month), Number(day)];
  const date = new Date(y, m - 1, d);
  if (y < 1 || date.getFullYear() !== y || date.getMonth() !== m - 1 || date.getDate() !== d) return '';
  if (!withTime) return `${year}-${month}-${day}`;
  if (Number(hour) > 23 || Number(minute) > 59) return '';
  return `${year}-${month}-${day}T${hour}:${minute}`;
}

/** Sets a controlled input's value as typing would, so React hears the change. */
function setTypedValue(input: HTMLInputElement, value: string) {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set?.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

/**
 * WebKitGTK's date control keeps every typed digit in the part that has the focus: 01012024 typed into
 * 17/11/2026 gives 24/11/2026, where other engines move on to the month after two digits. The first part
 * is left to the control; from then on the digits of the run go to the following parts here. Remove once
 * WebKit's control moves on to the next part by itself (WebKitGTK 2.50 does not).
 */
const keepsDigitsInOnePart = typeof navigator !== 'undefined' && !/Chrome\/|Firefox\//.test(navigator.userAgent);

interface DigitRun {
  digits: string;
  start: Fields;
  /** The part that took the first digits; null when it cannot be told, and the control keeps them all. */
  first?: Part | null;
}

/**
 * Which part took the run's first two digits: the one that changed, else one that already held them.
 * An unfinished field has no value to tell by (the control reports '' until every part is filled).
 */
function partOfRun(run: DigitRun, now: Fields, parts: Part[]): Part | null {
  const changed = parts.filter((part) => run.start[part] !== now[part]);
  const typed = Number(run.digits.slice(0, 2));
  if (now.year === undefined && run.start.year !== undefined) {
    // The value went away: the digits made a day the month does not have, in the day or in the month.
    const { year, month, day } = run.start;
    const madeNoDate: Partial<Record<Part, boolean>> = {
      day: typed <= 31 && typed > daysInMonth(Number(year), Number(month)),
      month: typed >= 1 && typed <= 12 && Number(day) > daysInMonth(Number(year), typed),
    };
    return parts.find((part) => madeNoDate[part]) ?? null;
  }
  if (changed.length === 1) return changed[0];
  return parts.find((part) => widths[part] === 2 && now[part] !== undefined && Number(now[part]) === typed) ?? null;
}

const daysInMonth = (year: number, month: number) => new Date(year, month, 0).getDate();

function useDigitsThatLandWhole(withTime: boolean) {
  const run = useRef<DigitRun | null>(null);
  const forget = () => {
    run.current = null;
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    // AZERTY keyboards type digits with Shift held.
    if (['Shift', 'CapsLock', 'NumLock'].includes(event.key)) return;
    if (!/^\d$/.test(event.key) || event.ctrlKey || event.altKey || event.metaKey) {
      forget();
      return;
    }
    const current = run.current ?? { digits: '', start: readValue(input.value) };
    run.current = current;
    const parts = partsInLocaleOrder(withTime);
    if (current.first === undefined && current.digits.length === 2) {
      current.first = partOfRun(current, readValue(input.value), parts);
    }
    current.digits += event.key;
    const first = current.first;
    if (!first || current.digits.length <= widths[first]) return;

    // Past the first part: these digits are laid out here, part after part.
    event.preventDefault();
    // The parts before the run are as shown, also once the control's value has gone.
    const fields: Fields = { ...current.start, ...readValue(input.value) };
    let rest = current.digits;
    for (const part of parts.slice(parts.indexOf(first))) {
      if (!rest) break;
      fields[part] = rest.slice(0, widths[part]);
      rest = rest.slice(widths[part]);
    }
    const complete = parts.every((part) => fields[part]?.length === widths[part]);
    if (complete || rest) setTypedValue(input, writeValue(fields, withTime));
  };
  return { onKeyDown, onBlur: forget, onPointerDown: forget };
}

type DateInputProps = Omit<ComponentProps<'input'>, 'type'> & { type: 'date' | 'datetime-local' };

export function DateInput({ type, onKeyDown, onBlur, onPointerDown, ...props }: DateInputProps) {
  const run = useDigitsThatLandWhole(type === 'datetime-local');
  return (
    <input
      type={type}
      {...props}
      onKeyDown={(event) => {
        if (keepsDigitsInOnePart) run.onKeyDown(event);
        onKeyDown?.(event);
      }}
      onBlur={(event) => {
        run.onBlur();
        onBlur?.(event);
      }}
      onPointerDown={(event) => {
        run.onPointerDown();
        onPointerDown?.(event);
      }}
    />
  );
}
