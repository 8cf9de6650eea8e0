// A view value kept as JSON in local storage under one key (the rowers' page size).
// Read once when the view is created; never throws: failures go to the console.
import { useCallback, useRef, useState } from 'react';

function readStored<T>(key: string, defaultValue: T): T {
  try {
    const text = window.localStorage.getItem(key);
    if (text === null || text === '') return defaultValue;
    return JSON.parse(text) as T;
  } catch (error) {
    console.error(`Cannot read "${key}" from local storage`, error);
    return defaultValue;
  }
}

export function useLocalStorage<T>(key: string, defaultValue: T): [T, (next: T | ((current: T) => T)) => void] {
  const [value, setValue] = useState<T>(() => readStored(key, defaultValue));
  const latest = useRef(value);
  latest.current = value;

  const update = useCallback(
    (next: T | ((current: T) => T)) => {
      let newValue: T;
      try {
        newValue = typeof next === 'function' ? (next as (current: T) => T)(latest.current) : next;
      } catch (error) {
        console.error(`Cannot compute the new value of "${key}"`, error);
        return;
      }
      latest.current = newValue;
      setValue(newValue);
      try {
        const text = JSON.stringify(newValue);
        if (text === undefined) throw new Error('value has no JSON form');
        window.localStorage.setItem(key, text);
      } catch (error) {
        console.error(`Cannot store "${key}" in local storage`, error);
      }
    },
    [key],
  );

  return [value, update];
}
