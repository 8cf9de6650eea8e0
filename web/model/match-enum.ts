// Exhaustive matching of an enumerated value against one handler per value.
// Handlers are looked up as own properties only, so "constructor" or "toString" never match.

type EnumHandlers<T extends string, R> = { [K in T]: () => R };

/** Runs the handler of `value`; throws Error("UNKNOWN_ENUM_VALUE") when there is none. */
export function matchEnum<T extends string, R>(value: T, handlers: EnumHandlers<T, R>): R {
  const handler = Object.prototype.hasOwnProperty.call(handlers, value)
    ? (handlers as Record<string, unknown>)[value]
    : undefined;
  if (typeof handler !== 'function') throw new Error('UNKNOWN_ENUM_VALUE');
  return (handler as () => R)();
}
