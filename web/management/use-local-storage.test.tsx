import { act, renderHook } from '@testing-library/react';
import { useLocalStorage } from './use-local-storage';

afterEach(() => vi.restoreAllMocks());

describe('useLocalStorage', () => {
  it.each([
    ['missing', null, 32],
    ['empty', '', 32],
    ['stored', '64', 64],
  ])('reads a %s value', (_case, stored, expected) => {
    if (stored !== null) localStorage.setItem('size', stored);
    const { result } = renderHook(() => useLocalStorage('size', 32));
    expect(result.current[0]).toBe(expected);
  });

  it('falls back to the default for a text that is not JSON, and says so on the console', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem('size', '{oops');
    const { result } = renderHook(() => useLocalStorage('size', 32));
    expect(result.current[0]).toBe(32);
    expect(error).toHaveBeenCalled();
  });

  it('stores a new value, given directly or from the current one', () => {
    const { result } = renderHook(() => useLocalStorage('size', 32));
    act(() => result.current[1](16));
    act(() => result.current[1]((size) => size * 4));
    expect(result.current[0]).toBe(64);
    expect(localStorage.getItem('size')).toBe('64');
  });

  it('keeps the new value in the view when storing fails', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const { result } = renderHook(() => useLocalStorage('size', 32));
    act(() => result.current[1](128));
    expect(result.current[0]).toBe(128);
    setItem.mockRestore();
    expect(localStorage.getItem('size')).toBeNull();
  });

  it('ignores a failing update function', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = renderHook(() => useLocalStorage('size', 32));
    act(() =>
      result.current[1](() => {
        throw new Error('no');
      }),
    );
    expect(result.current[0]).toBe(32);
  });
});
